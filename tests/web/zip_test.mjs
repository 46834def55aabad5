// The page's ZIP writer read back by Python's zipfile, which checks every
// entry's CRC: a plain archive, and one of more than 65535 entries, which
// needs the ZIP64 end records.
//
//   node tests/web/zip_test.mjs
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import zlib from "node:zlib";

const here = path.dirname(new URL(import.meta.url).pathname);
vm.runInThisContext(fs.readFileSync(path.join(here, "../../web/zip.js"), "utf8") + "\nglobalThis.vvZip = vvZip;");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vv-zip-"));
let failures = 0;

async function readBack(entries) {
  const file = path.join(work, "t.zip");
  fs.writeFileSync(file, Buffer.from(await globalThis.vvZip.build(entries).arrayBuffer()));
  return JSON.parse(execFileSync("python3", ["-c", `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    infos = z.infolist()
    print(json.dumps({"bad": bad, "count": len(infos), "first": [i.filename for i in infos[:3]],
                      "last": infos[-1].filename, "data": z.read(infos[-1]).decode("latin-1"),
                      "stored": all(i.compress_type == zipfile.ZIP_STORED for i in infos)}))
`, file], { maxBuffer: 1 << 26 }));
}

function entry(name, text) {
  const bytes = Buffer.from(text, "latin1");
  return { name, blob: new Blob([bytes]), crc: zlib.crc32(bytes) };
}

const cases = [
  { what: "three WAV-named entries, one empty", entries: [entry("A_01.WAV", "RIFF...."), entry("A_02.WAV", ""), entry("LAST_01.WAV", "x".repeat(70000))] },
  { what: "70000 entries (ZIP64 end records)", entries: Array.from({ length: 70000 }, (_, i) => entry(`C${i}.WAV`, String(i))) },
];
for (const c of cases) {
  const got = await readBack(c.entries);
  const last = c.entries[c.entries.length - 1];
  const ok = got.bad === null && got.stored && got.count === c.entries.length && got.last === last.name &&
    got.data === Buffer.from(await last.blob.arrayBuffer()).toString("latin1");
  console.log((ok ? "ok    " : "FAIL  ") + c.what + (ok ? "" : " " + JSON.stringify(got).slice(0, 300)));
  if (!ok) failures++;
}
fs.rmSync(work, { recursive: true, force: true });
process.exit(failures === 0 ? 0 : 1);
