// End-to-end tests of the web page in headless Chromium: the page, served
// from a loopback HTTP server and opened from disk, runs over the sample disc
// as an ISO, as a BIN/CUE pair and as the folder's files, over a damaged image
// and over a file that is no image; its log must be the console program's
// output on the same input, line for line, and the saved ZIP must hold the
// console's WAV files byte for byte. Every run has the network blocked.
//
//   node tests/web/page_test.mjs NATIVE_BUILD SITE [SCREENSHOT.png]
//
// NATIVE_BUILD holds velmora-voice, make-sample-disc and make-raw-image;
// SITE is the page's site folder. The browser is the system's Chromium
// (CHROMIUM, else chromium on PATH); nothing is downloaded.
import { chromium } from "playwright-core";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [nativeArg, siteDir, screenshot] = process.argv.slice(2);
const nativeDir = nativeArg && path.resolve(nativeArg);
if (!nativeArg || !siteDir) {
  console.error("usage: page_test.mjs NATIVE_BUILD SITE [SCREENSHOT.png]");
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vv-page-"));
const sjis = new TextDecoder("shift_jis");
let failures = 0;

function check(ok, what) {
  console.log((ok ? "ok    " : "FAIL  ") + what);
  if (!ok) failures++;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no Chromium on PATH");
}

// --- Fixtures, made by our own tools --------------------------------------

function tool(name, ...args) {
  execFileSync(path.join(nativeDir, name), args, { stdio: ["ignore", "ignore", "inherit"] });
}

const disc = path.join(work, "disc");
fs.mkdirSync(disc);
tool("make-sample-disc", disc);
const iso = path.join(work, "disc.iso");
execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, disc]);
// The sheet names its data file in capitals, as sheets written on Windows do.
const bin = path.join(work, "voices.bin");
const cue = path.join(work, "voices.cue");
tool("make-raw-image", iso, bin, cue, "VOICES.BIN");
// An Alcohol pair, with subchannel data in its sectors.
tool("make-raw-image", "--alcohol", iso, work, "voices");
const mds = path.join(work, "voices.mds");
const mdf = path.join(work, "voices.mdf");
// A rip cut short inside a voice file's data: that file fails, the others
// are still extracted.
const damaged = path.join(work, "damaged.iso");
const whole = fs.readFileSync(iso);
const cutAt = whole.indexOf(fs.readFileSync(path.join(disc, "INTER03.SND")).subarray(0, 2048)) + 4096;
fs.writeFileSync(damaged, whole.subarray(0, cutAt));
// Bytes that are no image at all.
const junk = path.join(work, "junk.iso");
fs.writeFileSync(junk, Buffer.alloc(64 * 1024, 0x5a));
// The folder with a voice file of 2 GiB besides (sparse: nothing is written).
const bigDisc = path.join(work, "big-disc");
fs.mkdirSync(bigDisc);
for (const f of fs.readdirSync(disc)) fs.copyFileSync(path.join(disc, f), path.join(bigDisc, f));
fs.closeSync(fs.openSync(path.join(bigDisc, "INTER99.SND"), "w"));
fs.truncateSync(path.join(bigDisc, "INTER99.SND"), 2 ** 31);

// The console program on the same input: its lines after the dialogue,
// decoded, its exit status and its WAV files.
function native(drive) {
  const out = fs.mkdtempSync(path.join(work, "native-"));
  const r = spawnSync(path.join(nativeDir, "velmora-voice"), [], {
    cwd: out, input: "D\n", env: { ...process.env, VELMORA_DRIVE_D: drive },
  });
  const text = sjis.decode(r.stdout);
  const dialogue = "drive letter >\n";
  const log = text.slice(text.indexOf(dialogue) + dialogue.length);
  const wavs = {};
  for (const f of fs.readdirSync(out)) wavs[f] = fs.readFileSync(path.join(out, f));
  return { log, status: r.status, wavs };
}

// Result blocks (a file's lines up to its result line and blank line), for
// folders: the page lists them in its own order, the host's folder in its.
function blocks(log) {
  return log.split(/\n\n/).filter((b) => b !== "").sort();
}

// --- The page --------------------------------------------------------------

function serve(root) {
  return new Promise((ok) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      const file = path.join(root, path.normalize(name));
      if (!file.startsWith(root) || !fs.existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript" };
      res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
      res.end(fs.readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => ok(server));
  });
}

// Drops the files on the page as a drag from the desktop would.
async function dropFiles(page, files) {
  const contents = files.map((f) => ({ name: path.basename(f), bytes: [...fs.readFileSync(f)] }));
  const transfer = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([new Uint8Array(f.bytes)], f.name));
    return dt;
  }, contents);
  await page.dispatchEvent("#drop", "drop", { dataTransfer: transfer });
}

async function runPage(page, pick, files) {
  if (pick === "drop") await dropFiles(page, files);
  else await page.setInputFiles(pick, files);
  await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout: 60000 });
  return {
    state: await page.getAttribute("body", "data-state"),
    exit: Number(await page.getAttribute("body", "data-exit")),
    log: await page.textContent("#log"),
    clips: await page.$$eval("#clips li[data-name]", (l) => l.map((x) => x.dataset.name)),
  };
}

// Saves every WAV through the page's ZIP and reads the archive back with
// Python's zipfile, which also checks each entry's CRC.
async function savedZip(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-all")]);
  const zip = path.join(work, "saved-" + Date.now() + ".zip");
  await download.saveAs(zip);
  const out = zip + ".d";
  execFileSync("python3", ["-c", `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad: sys.exit("bad CRC: " + bad)
    for i in z.infolist():
        if "/" in i.filename or i.compress_type != zipfile.ZIP_STORED: sys.exit("not a stored top-level WAV: " + i.filename)
    z.extractall(sys.argv[2])
`, zip, out]);
  const wavs = {};
  for (const f of fs.readdirSync(out)) wavs[f] = fs.readFileSync(path.join(out, f));
  return { name: download.suggestedFilename(), wavs };
}

function sameWavs(got, want) {
  const a = Object.keys(got).sort(), b = Object.keys(want).sort();
  return a.length > 0 && JSON.stringify(a) === JSON.stringify(b) && a.every((k) => got[k].equals(want[k]));
}

const browser = await chromium.launch({ executablePath: findChromium() });
const server = await serve(path.resolve(siteDir));
const origin = `http://127.0.0.1:${server.address().port}`;

// Every request that goes anywhere but the page's own files is refused and
// counted; none may be made once the page has loaded.
async function openPage(url) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 1150 } });
  const outside = [];
  await context.route("**/*", (route) => {
    const u = route.request().url();
    if (u.startsWith("file:") || u.startsWith(origin + "/")) return route.continue();
    outside.push(u);
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  const late = [];
  page.on("request", (r) => {
    if (!/^(blob|data):/.test(r.url())) late.push(r.url());
  });
  return { context, page, outside, late, errors };
}

const cases = [
  { what: "the ISO", pick: "#pick", files: [iso], drive: iso, ordered: true },
  { what: "the BIN/CUE pair", pick: "#pick", files: [cue, bin], drive: cue, ordered: true },
  { what: "the Alcohol .mds with its .mdf", pick: "#pick", files: [mdf, mds], drive: mds, ordered: true },
  { what: "the folder with a 2 GiB voice file", pick: "#pick-folder", files: bigDisc, drive: bigDisc, ordered: false },
  { what: "the folder's .SND files", pick: "#pick", files: fs.readdirSync(disc).map((f) => path.join(disc, f)), drive: disc, ordered: false },
  { what: "the BIN/CUE pair dropped on the page", pick: "drop", files: [cue, bin], drive: cue, ordered: true },
  { what: "a damaged ISO", pick: "#pick", files: [damaged], drive: damaged, ordered: true },
  { what: "a file that is no image", pick: "#pick", files: [junk], drive: junk, ordered: true, failed: true },
];

try {
  for (const [where, url] of [["served", origin + "/index.html"], ["file://", pathToFileURL(path.join(path.resolve(siteDir), "index.html")).href]]) {
    for (const c of cases) {
      const want = native(c.drive);
      const { context, page, outside, late, errors } = await openPage(url);
      // The HTTP case also goes offline once loaded: the page needs nothing more.
      if (where === "served") await context.setOffline(true);
      const got = await runPage(page, c.pick, c.files);
      const name = `${where}, ${c.what}`;
      check(got.state === (c.failed ? "failed" : "done"), `${name}: data-state ${got.state}`);
      check(got.exit === (want.status === 0 ? 0 : 255) && (want.status === 0 || want.status === 255),
            `${name}: exit ${got.exit} as the console's ${want.status}`);
      const sameLog = c.ordered ? got.log === want.log : JSON.stringify(blocks(got.log)) === JSON.stringify(blocks(want.log));
      check(sameLog && want.log.length > 0, `${name}: the log is the console's output`);
      if (!sameLog || process.env.VV_SHOW_LOGS) console.log("--- page\n" + got.log + "--- console\n" + want.log);
      check(JSON.stringify([...got.clips].sort()) === JSON.stringify(Object.keys(want.wavs).sort()),
            `${name}: one clip entry per WAV (${got.clips.length})`);
      if (Object.keys(want.wavs).length > 0) {
        // One clip's own Save link, then all of them in the ZIP.
        const first = got.clips[0];
        const [one] = await Promise.all([page.waitForEvent("download"),
          page.click(`#clips li[data-name="${first}"] a[download]`)]);
        const onePath = path.join(work, "one-" + Date.now() + ".wav");
        await one.saveAs(onePath);
        check(one.suggestedFilename() === first && fs.readFileSync(onePath).equals(want.wavs[first]),
              `${name}: the Save link of ${first} saves the console's file`);
        const zip = await savedZip(page);
        check(zip.name.endsWith(".zip") && sameWavs(zip.wavs, want.wavs),
              `${name}: the ZIP holds the console's WAV files byte for byte`);
      }
      check(outside.length === 0 && late.length === 0, `${name}: no request left the page (${[...outside, ...late].join(" ")})`);
      check(errors.length === 0, `${name}: no script error ${errors.join("; ")}`);
      if (screenshot && where === "file://" && c.what === "the ISO") {
        await page.screenshot({ path: screenshot });
      }
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? "all page tests passed" : `${failures} page test(s) failed`);
process.exit(failures === 0 ? 0 : 1);
