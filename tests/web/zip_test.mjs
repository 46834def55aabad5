// The page's ZIP writer, its archives read back by three readers we did not
// write: Info-ZIP's unzip, 7-Zip and libarchive's bsdtar, the last also as a
// streaming reader that walks the local headers alone. Each must find every
// entry under its own name (a non-ASCII one among them), with its bytes and
// its time, and report no error: a plain archive, one of 70,000 entries (the
// ZIP64 end records) and one past 4 GiB with an entry of more than 4 GiB
// (ZIP64 sizes and offsets; written to a sparse file).
//
//   node tests/web/zip_test.mjs [--no-large]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import zlib from "node:zlib";

import { zipReaders } from "./zip_readers.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
vm.runInThisContext(fs.readFileSync(path.join(here, "../../web/zip.js"), "utf8") + "\nglobalThis.vvZip = vvZip;");
const { vvZip } = globalThis;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vv-zip-"));
const env = { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" };
const when = new Date(2024, 4, 17, 13, 45, 30);
let failures = 0;

function check(ok, what, detail) {
  console.log((ok ? "ok    " : "FAIL  ") + what + (ok || detail === undefined ? "" : "\n      " + String(detail).slice(0, 600)));
  if (!ok) failures++;
}

// A sink onto a file. Chunks that are the very zeros buffer given are
// skipped over, not written, so a file of gigabytes costs no disk.
function fileSink(file, zeros) {
  const fd = fs.openSync(file, "w");
  let at = 0;
  return {
    writes: 0,
    async write(chunk) {
      this.writes++;
      if (chunk !== zeros) fs.writeSync(fd, chunk, 0, chunk.length, at);
      at += chunk.length;
    },
    async close() {
      fs.ftruncateSync(fd, at);
      fs.closeSync(fd);
    },
  };
}

function entry(name, text) {
  const bytes = Buffer.from(text, "latin1");
  return { name, bytes: new Uint8Array(bytes), crc: zlib.crc32(bytes) };
}

// Writes entries through the streaming writer, each in pieces of up to 5
// bytes where it is small (pieces of every size reach the writer).
async function writeZip(file, entries) {
  const sink = fileSink(file);
  const z = vvZip.writer(sink, { date: when });
  for (const e of entries) {
    await z.begin(e.name, e.bytes.length, e.crc);
    const step = e.bytes.length < 64 ? 5 : 1 << 16;
    for (let at = 0; at < e.bytes.length; at += step) await z.write(e.bytes.subarray(at, at + step));
    await z.end();
  }
  await z.finish();
}

function sameList(a, b) {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

function checkReaders(what, file, names) {
  const got = zipReaders(file);
  for (const [reader, r] of Object.entries(got)) {
    check(r.ok, `${what}: ${reader} finds no error`, r.say);
    check(sameList(r.names, names), `${what}: ${reader} lists every name as written`,
          JSON.stringify(r.names.slice(0, 5)) + " ... " + r.names.length);
  }
  return got;
}

// A plain archive: a non-ASCII name, an empty entry, one of 70,000 bytes.
{
  const entries = [entry("A_01.WAV", "RIFF...."), entry("A_02.WAV", ""), entry("INTERソ_01.WAV", "sjis? no: utf-8"),
                   entry("LAST_01.WAV", "x".repeat(70000))];
  const names = entries.map((e) => e.name);
  const file = path.join(work, "plain.zip");
  await writeZip(file, entries);
  const got = checkReaders("plain", file, names);
  check(got["7z"].times.every((t) => t === "2024-05-17 13:45:30"), "plain: every entry has the time it was given", got["7z"].times);
  // Streaming: bsdtar reading a pipe has only the local headers to go by.
  const streamed = spawnSync("bsdtar", ["-xOf", "-"], { env, input: fs.readFileSync(file), maxBuffer: 1 << 24 });
  check(streamed.status === 0 && Buffer.compare(streamed.stdout, Buffer.concat(entries.map((e) => e.bytes))) === 0,
        "plain: a streaming reader gets every entry's bytes from the local headers", streamed.stderr);
  const listed = execFileSync("unzip", ["-Z", "-v", file], { env }).toString();
  check(/no\s+(zip64|Zip64)/i.test(listed) || !/Zip64/i.test(listed), "plain: no ZIP64 record where none is needed");

  // The same entries as one Blob, for callers with Blobs at hand.
  const blob = vvZip.build(entries.map((e) => ({ name: e.name, blob: new Blob([e.bytes]), crc: e.crc })), { date: when });
  const built = path.join(work, "built.zip");
  fs.writeFileSync(built, Buffer.from(await blob.arrayBuffer()));
  check(Buffer.compare(fs.readFileSync(built), fs.readFileSync(file)) === 0,
        "build: the Blob's archive is the streamed one byte for byte");
}

// 70,000 entries: the count needs the ZIP64 end records.
{
  const entries = Array.from({ length: 70000 }, (_, i) => entry(`C${i}.WAV`, String(i)));
  const file = path.join(work, "many.zip");
  await writeZip(file, entries);
  checkReaders("70000 entries", file, entries.map((e) => e.name));
  const last = spawnSync("unzip", ["-p", file, "C69999.WAV"], { env }).stdout.toString("utf8");
  check(last === "69999", "70000 entries: the last one's bytes come back", last);
}

// Calls that would make a false archive are refused.
{
  const cases = [
    { what: "fewer bytes than announced", steps: async (z) => { await z.begin("A.WAV", 4, zlib.crc32(Buffer.from("abcd"))); await z.write(new Uint8Array([97, 98, 99])); await z.end(); } },
    { what: "more bytes than announced", steps: async (z) => { await z.begin("A.WAV", 2, 0); await z.write(new Uint8Array(3)); } },
    { what: "bytes of another CRC", steps: async (z) => { await z.begin("A.WAV", 3, zlib.crc32(Buffer.from("abc"))); await z.write(new Uint8Array([97, 98, 100])); await z.end(); } },
    { what: "a name with a backslash", steps: async (z) => { await z.begin("INTER\\X_01.WAV", 0, 0); } },
    { what: "a name from the root", steps: async (z) => { await z.begin("/etc/X.WAV", 0, 0); } },
    { what: "a finish with an entry open", steps: async (z) => { await z.begin("A.WAV", 1, 0); await z.finish(); } },
    { what: "an entry begun inside another", steps: async (z) => { await z.begin("A.WAV", 1, 0); await z.begin("B.WAV", 1, 0); } },
  ];
  for (const c of cases) {
    const closed = { value: false };
    const z = vvZip.writer({ async write() {}, async close() { closed.value = true; } });
    let refused = false;
    try {
      await c.steps(z);
    } catch {
      refused = true;
    }
    check(refused && !closed.value, "refused: " + c.what);
  }
  // A refused name leaves the archive sound: the next entry goes in.
  const file = path.join(work, "after-refusal.zip");
  const z = vvZip.writer(fileSink(file), { date: when });
  await z.begin("INTER\\X_01.WAV", 0, 0).catch(() => {});
  const e = entry("B_01.WAV", "bee");
  await z.begin(e.name, 3, e.crc);
  await z.write(e.bytes);
  await z.end();
  await z.finish();
  checkReaders("after a refused name", file, ["B_01.WAV"]);
  // A sink that fails fails the writer's call.
  const bad = vvZip.writer({ write: () => Promise.reject(new Error("disk full")), async close() {} });
  check(await bad.begin("A.WAV", 0, 0).then(() => false, (err) => err.message === "disk full"), "a failing sink's error reaches the caller");
}

// Past 4 GiB: an entry of 4 GiB + 4 KiB of zeros, then small ones whose
// offsets are past 4 GiB. The file is sparse; each reader still reads (and
// checks) the 4 GiB.
if (!process.argv.includes("--no-large")) {
  const big = 2 ** 32 + 4096;
  const zeros = new Uint8Array(16 << 20);
  let crc = 0;
  for (let left = big; left > 0; left -= Math.min(left, zeros.length)) crc = zlib.crc32(zeros.subarray(0, Math.min(left, zeros.length)), crc);
  const file = path.join(work, "large.zip");
  const sink = fileSink(file, zeros);
  const z = vvZip.writer(sink, { date: when });
  const t0 = performance.now();
  await z.begin("BIG_01.WAV", big, crc);
  let left = big;
  for (; left >= zeros.length; left -= zeros.length) await z.write(zeros);
  await z.write(new Uint8Array(left));
  await z.end();
  const tail = [entry("INTERソ_01.WAV", "after four gibibytes"), entry("LAST_01.WAV", "end")];
  for (const e of tail) {
    await z.begin(e.name, e.bytes.length, e.crc);
    await z.write(e.bytes);
    await z.end();
  }
  await z.finish();
  const written = performance.now() - t0;
  const t1 = performance.now();
  checkReaders("past 4 GiB", file, ["BIG_01.WAV", ...tail.map((e) => e.name)]);
  const streamed = spawnSync("bsdtar", ["-xOf", "-", "INTERソ_01.WAV"], { env, input: undefined, stdio: [fs.openSync(file, "r"), "pipe", "pipe"] });
  check(streamed.status === 0 && streamed.stdout.toString() === "after four gibibytes",
        "past 4 GiB: a streaming reader finds the entries after the large one", streamed.stderr);
  console.log(`       (4 GiB archive: written and CRC-checked in ${(written / 1000).toFixed(1)} s, read by the readers in ${((performance.now() - t1) / 1000).toFixed(1)} s)`);
}

fs.rmSync(work, { recursive: true, force: true });
console.log(`${failures === 0 ? "all passed" : failures + " failed"}`);
process.exit(failures === 0 ? 0 : 1);
