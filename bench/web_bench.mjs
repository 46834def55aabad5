// The web page beside the console program on one large disc image: the time
// of each and their ratio, and the page's peak memory beside the largest
// voice file (the page's bound is that file + 64 MiB). Figures only: nothing
// is asserted.
//
//   node bench/web_bench.mjs NATIVE_BUILD SITE [--mib N]
//
// The image is a synthetic disc of about N MiB (600 unless told) of voice
// files of a third to two thirds of N/20 MiB... each, wrapped by genisoimage.
// The page's memory is the growth of its renderer process (wasm memory, the
// worker's and the page's heaps) from before the run to its peak, read from
// /proc (VmHWM), and the worker's heap as the worker reports it to the
// DevTools protocol (sampled every 50 ms); the wasm memory's own size is what
// the worker tells the page.
import { chromium } from "playwright-core";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const args = process.argv.slice(2);
const nativeDir = path.resolve(args[0]);
const siteDir = path.resolve(args[1]);
const mibAt = args.indexOf("--mib");
const totalMiB = mibAt >= 0 ? Number(args[mibAt + 1]) : 600;
const MiB = 1 << 20;

const work = fs.mkdtempSync(path.join(os.tmpdir(), "vv-web-bench-"));
const disc = path.join(work, "disc");
fs.mkdirSync(disc);
const files = 20;
const per = (totalMiB * MiB) / files;
execFileSync(path.join(nativeDir, "make-sample-disc"), [disc, "--files", String(files),
  "--min-size", String(Math.round(per * 0.5)), "--max-size", String(Math.round(per * 1.5)),
  "--voices", "8"], { stdio: "ignore" });
const iso = path.join(work, "disc.iso");
execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, disc]);
const largest = Math.max(...fs.readdirSync(disc).map((f) => fs.statSync(path.join(disc, f)).size));
const isoSize = fs.statSync(iso).size;

function mib(n) { return (n / MiB).toFixed(1) + " MiB"; }

// The console program, its time and peak resident memory (GNU time): the
// median of three runs, as its time varies from run to run by half or more.
const out = path.join(work, "native");
const nativeRuns = [];
let nativeRss = 0, wavs = 0;
for (let run = 0; run < 3; run++) {
  fs.mkdirSync(out);
  const t0 = process.hrtime.bigint();
  spawnSync("/usr/bin/time", ["-f", "%M", "-o", path.join(work, "rss"), path.join(nativeDir, "velmora-voice")],
    { cwd: out, input: "D\n", env: { ...process.env, VELMORA_DRIVE_D: iso }, stdio: ["pipe", "ignore", "inherit"] });
  nativeRuns.push(Number(process.hrtime.bigint() - t0) / 1e9);
  nativeRss = Math.max(nativeRss, Number(fs.readFileSync(path.join(work, "rss"), "utf8").trim().split("\n").pop()) * 1024);
  wavs = fs.readdirSync(out).length;
  fs.rmSync(out, { recursive: true, force: true });
}
const nativeSecs = [...nativeRuns].sort((a, b) => a - b)[1];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    if (fs.existsSync(path.join(dir, "chromium"))) return path.join(dir, "chromium");
  }
  throw new Error("no chromium on PATH");
}

// Renderer processes of the browser and their memory lines from /proc.
function renderers() {
  const found = [];
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!cmd.includes("--type=renderer")) continue;
      const st = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const kb = (k) => Number((new RegExp(k + ":\\s+(\\d+)").exec(st) || [0, 0])[1]) * 1024;
      found.push({ pid, rss: kb("VmRSS"), hwm: kb("VmHWM") });
    } catch (e) { /* gone meanwhile */ }
  }
  return found;
}

const browser = await chromium.launch({ executablePath: chromiumPath() });
const page = await browser.newPage();
await page.goto(pathToFileURL(path.join(siteDir, "index.html")).href);
const before = new Map(renderers().map((p) => [p.pid, p.rss]));

// The worker's heap, asked of the worker itself through the DevTools
// protocol while it runs (the V8 heap and the ArrayBuffers it holds).
const cdp = await browser.newBrowserCDPSession();
const pageCdp = await page.context().newCDPSession(page);
const waiting = new Map();
let nextId = 1;
cdp.on("Target.receivedMessageFromTarget", (e) => {
  const m = JSON.parse(e.message);
  if (waiting.has(m.id)) { waiting.get(m.id)(m.result); waiting.delete(m.id); }
});
async function askWorker(sessionId, method) {
  const id = nextId++;
  const answer = new Promise((ok) => waiting.set(id, ok));
  await cdp.send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method }) });
  return Promise.race([answer, new Promise((ok) => setTimeout(() => ok(null), 2000))]);
}
let workerPeak = 0, workerBacking = 0, mainPeak = 0, sampling = true, samples = 0;
const sampler = (async () => {
  let session = null;
  while (sampling) {
    try {
      if (session === null) {
        const { targetInfos } = await cdp.send("Target.getTargets");
        const w = targetInfos.find((t) => t.type === "worker");
        if (w) session = (await cdp.send("Target.attachToTarget", { targetId: w.targetId, flatten: false })).sessionId;
      }
      if (session !== null) {
        const u = await askWorker(session, "Runtime.getHeapUsage");
        if (u) {
          samples++;
          workerPeak = Math.max(workerPeak, u.usedSize + (u.backingStorageSize || 0));
          workerBacking = Math.max(workerBacking, u.backingStorageSize || 0);
        }
      }
      const m = await pageCdp.send("Runtime.getHeapUsage");
      mainPeak = Math.max(mainPeak, m.usedSize + (m.backingStorageSize || 0));
    } catch (e) { session = null; }
    await new Promise((ok) => setTimeout(ok, 50));
  }
})();

// The page's own clock too, from the pick's change event to data-state done:
// what a user waits, without the driver's delays in handing over the file
// and in noticing the end.
await page.evaluate(() => {
  document.getElementById("pick").addEventListener("change", () => { window.vvBenchPicked = performance.now(); }, true);
  new MutationObserver(() => {
    if (/^(done|failed)$/.test(document.body.dataset.state || "")) window.vvBenchDone = performance.now();
  }).observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
});
const t1 = process.hrtime.bigint();
await page.setInputFiles("#pick", iso);
await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout: 30 * 60000 });
const pageSecs = Number(process.hrtime.bigint() - t1) / 1e9;
sampling = false;
await sampler;
const state = await page.getAttribute("body", "data-state");
const clips = await page.$$eval("#clips li[data-name]", (l) => l.length);
const pageOwnSecs = await page.evaluate(() => (window.vvBenchDone - window.vvBenchPicked) / 1000);
const stages = JSON.parse(await page.getAttribute("body", "data-stages"));
const wasm = Number(await page.getAttribute("body", "data-wasm-bytes"));
// The renderer that grew most is the page's; what it holds a moment after
// the run tells a peak from what stays.
let growth = 0, growthAfter = 0;
await new Promise((ok) => setTimeout(ok, 2000));
for (const p of renderers()) {
  if (p.hwm - (before.get(p.pid) ?? p.hwm) > growth) {
    growth = p.hwm - before.get(p.pid);
    growthAfter = p.rss - before.get(p.pid);
  }
}
await browser.close();
fs.rmSync(work, { recursive: true, force: true });

console.log(`image ${mib(isoSize)} (${files} voice files, largest ${mib(largest)}), ${wavs} WAV files`);
console.log(`console program   ${nativeSecs.toFixed(2)} s (median of ${nativeRuns.map((t) => t.toFixed(2)).join(", ")}), ` +
  `peak resident ${mib(nativeRss)}`);
console.log(`page (${state}, ${clips} clips)  ${pageSecs.toFixed(2)} s, page / console = ${(pageSecs / nativeSecs).toFixed(2)} (goal <= 3); ` +
  `by the page's clock, from the pick to done, ${pageOwnSecs.toFixed(2)} s (${(pageOwnSecs / nativeSecs).toFixed(2)})`);
const ms = (x) => x.toFixed(0) + " ms";
console.log(`  in the worker: the pass ${ms(stages.pass)}: reads of the input ${ms(stages.read)}, ` +
  `writes of the WAVs ${ms(stages.write)} (of which measures, CRC-32 and waveform, ${ms(stages.measure)} ` +
  `and Blobs ${ms(stages.blobs)}), the rest (the core's search, walk and swap) ` +
  `${ms(stages.pass - stages.read - stages.write)}`);
console.log(`page memory: wasm memory ${mib(wasm)}; the worker's heap at its peak ${mib(workerPeak)} ` +
  `(ArrayBuffers ${mib(workerBacking)} of it, wasm memory apart; ${samples} samples); ` +
  `the page's own heap ${mib(mainPeak)}`);
console.log(`  bound (largest voice file + 64 MiB) ${mib(largest + 64 * MiB)}; ` +
  `the renderer process grew by ${mib(growth)} to its peak, ${mib(growthAfter)} 2 s after the run ` +
  `(allocator and blob buffers included)`);
