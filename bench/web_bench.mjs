// The web page beside the console program and beside the browser's own read
// of the same file, in the same browser and the same run: on a large disc
// image and on a disc of many small clips. Figures only: nothing is asserted.
//
//   node bench/web_bench.mjs NATIVE_BUILD SITE [--browser chromium|firefox]
//        [--mib N] [--only image|clips|chd] [--runs N]
//
// The image is a synthetic disc of about N MiB (600 unless told) of 20 voice
// files; the clips disc 100 voice files of 256 voices of 2 KiB (25,600
// clips); chd is the image as a CHD that chdman makes of it with -c cdlz,
// also beside the console pinned to one core. For each: the console's time (median of 3); the page's, by its own
// clock from the pick to done, and a bare read of the picked file in a worker
// of the page (16 MiB pieces by FileReaderSync, the page's way, alone and
// copied into one reused WebAssembly.Memory), alternated, medians of 3 (or
// --runs N), with the spread and page / bare read run by run. Then,
// in a browser of its own, a run for memory: the pass, two clips played and
// Save all (into a file that drops what it is given): the growth of the
// renderer's peak resident memory (the higher of /proc VmHWM and its resident
// size sampled every 50 ms; in Firefox the content process; this browser's
// own processes only), the worker's heap at its peak (DevTools protocol, Chromium only,
// sampled every 50 ms) and the wasm memory's size.
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";

import { launch, makeBigImage, makeClipsDisc, pickFiles, waitDone } from "../tests/web/page_harness.mjs";

const argv = process.argv.slice(2);
const option = (name, dflt) => (argv.indexOf(name) >= 0 ? argv[argv.indexOf(name) + 1] : dflt);
const nativeDir = path.resolve(argv[0]);
const siteDir = path.resolve(argv[1]);
const kind = option("--browser", "chromium");
const totalMiB = Number(option("--mib", "600"));
const only = option("--only", "");
const runs = Number(option("--runs", "3"));
const MiB = 1 << 20;
const work = fs.mkdtempSync(path.join(fs.realpathSync("/tmp"), "vv-web-bench-"));
const pageUrl = pathToFileURL(path.join(siteDir, "index.html")).href;

const mib = (n) => (n / MiB).toFixed(1) + " MiB";
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs, f) => `${f(Math.min(...xs))}–${f(Math.max(...xs))}`;
const secs = (x) => x.toFixed(2) + " s";

function consoleRuns(iso, oneCore = false) {
  const out = path.join(work, "native");
  const runs = [];
  let rss = 0, wavs = 0;
  for (let run = 0; run < 3; run++) {
    fs.mkdirSync(out);
    const t0 = process.hrtime.bigint();
    const timed = ["/usr/bin/time", "-f", "%M", "-o", path.join(work, "rss"), path.join(nativeDir, "velmora-voice")];
    const cmd = oneCore ? ["taskset", "-c", "0", ...timed] : timed;
    spawnSync(cmd[0], cmd.slice(1),
      { cwd: out, input: "D\n", env: { ...process.env, VELMORA_DRIVE_D: iso }, stdio: ["pipe", "ignore", "inherit"] });
    runs.push(Number(process.hrtime.bigint() - t0) / 1e9);
    rss = Math.max(rss, Number(fs.readFileSync(path.join(work, "rss"), "utf8").trim().split("\n").pop()) * 1024);
    wavs = fs.readdirSync(out).length;
    fs.rmSync(out, { recursive: true, force: true });
  }
  return { secs: median(runs), runs, rss, wavs };
}

// The content processes of the browser started as root (its pid), not those
// of any other browser on the machine, and their memory lines from /proc.
function contentProcesses(root) {
  const parent = new Map();
  const procs = fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p));
  for (const pid of procs) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      parent.set(pid, stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch (e) { /* gone meanwhile */ }
  }
  const mine = (pid) => {
    for (let p = pid, hops = 0; p && p !== "0" && hops < 64; p = parent.get(p), hops++) if (p === String(root)) return true;
    return false;
  };
  const found = [];
  for (const pid of procs) {
    try {
      if (!mine(pid)) continue;
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!cmd.includes("--type=renderer") && !/-contentproc.*\btab\b/.test(cmd.replace(/\0/g, " "))) continue;
      const st = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      const kb = (k) => Number((new RegExp(k + ":\\s+(\\d+)").exec(st) || [0, 0])[1]) * 1024;
      found.push({ pid, rss: kb("VmRSS"), hwm: kb("VmHWM") });
    } catch (e) { /* gone meanwhile */ }
  }
  return found;
}

// Put into the page before its scripts: a file picker whose file drops what
// it is given, and the page's clock from the pick to the end of the run.
function benchHooks() {
  window.vvBenchSaved = 0;
  window.showSaveFilePicker = async (o) => ({
    name: o.suggestedName,
    createWritable: async () => ({
      write: async (c) => { window.vvBenchSaved += c.length; },
      close: async () => {},
      abort: async () => {},
    }),
  });
  // The longest main-thread task in each phase the benchmark names
  // (vvBenchPhase): Chromium's long-task entries (50 ms or more), and in any
  // browser the longest wait of a 5 ms timer beyond its 5 ms, which bounds
  // the longest task from above.
  window.vvBenchPhase = "";
  window.vvBenchPhases = [];
  window.vvBenchLong = {};
  const phaseAt = (t) => {
    let name = "";
    for (const p of window.vvBenchPhases) if (p.at <= t) name = p.name;
    return name;
  };
  const longest = (name, kind, ms) => {
    if (name === "") return;
    const l = (window.vvBenchLong[name] ||= { task: 0, gap: 0 });
    l[kind] = Math.max(l[kind], ms);
  };
  window.vvBenchSetPhase = (name) => {
    window.vvBenchPhase = name;
    window.vvBenchPhases.push({ name, at: performance.now() });
  };
  if (typeof PerformanceObserver === "function" &&
      (PerformanceObserver.supportedEntryTypes || []).includes("longtask")) {
    window.vvBenchLongTasks = true;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest(phaseAt(e.startTime), "task", e.duration);
    }).observe({ type: "longtask", buffered: true });
  }
  let last = performance.now();
  const probe = () => {
    const now = performance.now();
    longest(phaseAt(last), "gap", now - last - 5);
    last = now;
    setTimeout(probe, 5);
  };
  setTimeout(probe, 5);
  document.addEventListener("change", (e) => {
    if (e.target.id === "pick") window.vvBenchPicked = performance.now();
  }, true);
  new MutationObserver(() => {
    if (/^(done|failed)$/.test(document.body.dataset.state || "")) window.vvBenchDone = performance.now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ["data-state"] });
}

// A bare read of the file picked on #bench-pick, in a worker: the page's
// pieces, then the same copied into one reused wasm memory. Milliseconds.
async function bareRead(page, copy) {
  return page.evaluate(async (copy) => {
    const file = document.getElementById("bench-pick").files[0];
    const src = `onmessage = (e) => {
      const f = e.data.file, piece = 16 << 20, r = new FileReaderSync();
      const mem = e.data.copy ? new Uint8Array(new WebAssembly.Memory({ initial: (piece >> 16) + 1 }).buffer) : null;
      const t0 = performance.now();
      let n = 0;
      for (let at = 0; at < f.size; at += piece) {
        const ab = r.readAsArrayBuffer(f.slice(at, at + piece));
        if (mem) mem.set(new Uint8Array(ab));
        n += ab.byteLength;
      }
      postMessage({ ms: performance.now() - t0, n });
    };`;
    const w = new Worker(URL.createObjectURL(new Blob([src], { type: "text/javascript" })));
    const r = await new Promise((ok) => { w.onmessage = (e) => ok(e.data); w.postMessage({ file, copy }); });
    w.terminate();
    return r.ms;
  }, copy);
}

async function pageRun(page, iso) {
  // The same file picked again is a change only once the input is emptied.
  await page.evaluate(() => {
    window.vvBenchDone = 0;
    document.body.removeAttribute("data-state");
    document.getElementById("pick").value = "";
  });
  await pickFiles(page, "#pick", [iso]);
  await waitDone(page, 30 * 60000);
  await page.waitForFunction(() => window.vvBenchDone > 0);
  return page.evaluate(() => ({
    ms: window.vvBenchDone - window.vvBenchPicked,
    picked: performance.timeOrigin + window.vvBenchPicked,
    done: performance.timeOrigin + window.vvBenchDone,
    stages: JSON.parse(document.body.dataset.stages || "{}"),
    clips: Number(document.body.dataset.clips),
    wasm: Number(document.body.dataset.wasmBytes),
  }));
}

async function timing(iso) {
  const browser = await launch(kind);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(benchHooks);
  await page.goto(pageUrl);
  await page.evaluate(() => {
    const i = document.createElement("input");
    i.type = "file";
    i.id = "bench-pick";
    document.body.appendChild(i);
  });
  await pickFiles(page, "#bench-pick", [iso]);
  const bare = [], copied = [], pages = [];
  let last = null;
  await bareRead(page, false); // the file into the cache
  const ratios = [], splits = [];
  for (let run = 0; run < runs; run++) {
    bare.push(await bareRead(page, false));
    copied.push(await bareRead(page, true));
    last = await pageRun(page, iso);
    pages.push(last.ms);
    ratios.push(last.ms / bare[run]);
    splits.push(split(last));
  }
  await browser.close();
  return { bare: median(bare) / 1000, copied: median(copied) / 1000, page: median(pages) / 1000, pages, bares: bare,
    ratios, last, split: Object.fromEntries(Object.keys(splits[0]).map((k) => [k, median(splits.map((x) => x[k]))])) };
}

// The page's time from the pick to done, in the order it goes: the worker
// started (its script running), the core ready (the wasm compiled), the run
// asked for, the files mounted and listed, the pass, and the last batch shown
// with done. Milliseconds; each browser's clocks since the epoch set side by
// side. A worker started ahead (when the page loaded) was ready before the
// pick: its start counts none of the page's time (ahead: how long before).
function split(r) {
  const at = (r.stages && r.stages.at) || {};
  if (!at.script || !at.passEnd) return {};
  const ready = Math.max(at.ready, r.picked);
  return {
    start: Math.max(0, at.script - r.picked), compile: Math.max(0, at.ready - Math.max(at.script, r.picked)),
    ahead: Math.max(0, r.picked - at.ready), ask: at.run - ready,
    list: at.pass - at.run, pass: at.passEnd - at.pass, end: r.done - at.passEnd,
  };
}

async function memory(iso) {
  const browser = await launch(kind);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(benchHooks);
  await page.goto(pageUrl);
  const root = browser.process().pid;
  const before = new Map(contentProcesses(root).map((p) => [p.pid, p.rss]));
  let workerPeak = -1, mainPeak = -1, mainTotal = -1, sampling = true, phase = "pass";
  // Resident sizes sampled every 50 ms, by process and phase: VmHWM alone
  // can read lower later, as memory given back with madvise leaves its
  // high-water mark unset; the peak is the higher of the two.
  const rssPeak = new Map();
  const sampleRss = () => {
    for (const p of contentProcesses(root)) {
      const k = p.pid + " " + phase;
      rssPeak.set(k, Math.max(rssPeak.get(k) || 0, p.rss));
      rssPeak.set(p.pid + " hwm", Math.max(rssPeak.get(p.pid + " hwm") || 0, p.hwm));
    }
  };
  const rssSampler = (async () => {
    while (sampling) {
      sampleRss();
      await new Promise((ok) => setTimeout(ok, 50));
    }
  })();
  const pageCdp = kind === "chromium" ? await page.createCDPSession() : null;
  const sampler = (async () => {
    if (kind !== "chromium") return;
    while (sampling) {
      try {
        const u = await pageCdp.send("Runtime.getHeapUsage");
        mainPeak = Math.max(mainPeak, u.usedSize + (u.backingStorageSize || 0));
        mainTotal = Math.max(mainTotal, u.totalSize + (u.backingStorageSize || 0));
      } catch (e) { /* closing */ }
      for (const w of page.workers()) {
        try {
          const u = await w.client.send("Runtime.getHeapUsage");
          workerPeak = Math.max(workerPeak, u.usedSize + (u.backingStorageSize || 0));
        } catch (e) { /* gone meanwhile */ }
      }
      await new Promise((ok) => setTimeout(ok, 50));
    }
  })();
  await page.evaluate(() => window.vvBenchSetPhase("pass"));
  await pickFiles(page, "#pick", [iso]);
  await waitDone(page, 30 * 60000);
  await page.evaluate(() => window.vvBenchSetPhase("play"));
  // Two clips played, then Save all.
  for (const k of [0, 1]) {
    await page.evaluate((k) => document.querySelectorAll("#clips .row[data-id] button")[k].click(), k);
    await page.waitForFunction(() => document.getElementById("player").hasAttribute("data-ready"));
  }
  sampleRss();
  const afterPass = new Map(contentProcesses(root).map((p) => [p.pid, p.hwm]));
  phase = "save";
  const t0 = Date.now();
  await page.evaluate(() => {
    document.body.removeAttribute("data-saved");
    window.vvBenchSetPhase("save");
  });
  await page.click("#save-all");
  await page.waitForSelector("body[data-saved]", { timeout: 30 * 60000 });
  const saveSecs = (Date.now() - t0) / 1000;
  // Long-task entries come a little after their task.
  await new Promise((ok) => setTimeout(ok, 200));
  const long = await page.evaluate(() => {
    window.vvBenchSetPhase("");
    return { byTasks: window.vvBenchLongTasks === true, phases: window.vvBenchLong };
  });
  const saved = await page.evaluate(() => [document.body.dataset.saved, window.vvBenchSaved]);
  sampleRss();
  sampling = false;
  await sampler;
  await rssSampler;
  const wasm = await page.evaluate(() => Number(document.body.dataset.wasmBytes));
  // The page's process is the one that grew most; its peak then and
  // before Save all. (Growth is from the resident size before the run.)
  let growth = 0, peak = 0, passPeak = 0;
  for (const p of contentProcesses(root)) {
    const top = Math.max(p.hwm, rssPeak.get(p.pid + " hwm") || 0, rssPeak.get(p.pid + " pass") || 0,
      rssPeak.get(p.pid + " save") || 0);
    if (top - (before.get(p.pid) ?? top) > growth) {
      growth = top - before.get(p.pid);
      peak = top;
      passPeak = Math.max(afterPass.get(p.pid) ?? 0, rssPeak.get(p.pid + " pass") || 0);
    }
  }
  await browser.close();
  return { growth, peak, passPeak, workerPeak, mainPeak, mainTotal, wasm, saveSecs, saved, long };
}

async function bench(what, iso, largest, oneCore = false) {
  const size = fs.statSync(iso).size;
  const c = consoleRuns(iso);
  const c1 = oneCore ? consoleRuns(iso, true) : null;
  const t = await timing(iso);
  const m = await memory(iso);
  const st = t.last.stages;
  console.log(`== ${kind}: ${what}: ${mib(size)}, ${c.wavs} WAV files, largest voice file ${mib(largest)}`);
  console.log(`console program   ${secs(c.secs)} (${c.runs.map(secs).join(", ")}), peak resident ${mib(c.rss)}`);
  if (c1) console.log(`console, one core ${secs(c1.secs)} (${c1.runs.map(secs).join(", ")})`);
  const r2 = (x) => x.toFixed(2);
  console.log(`bare read         ${secs(t.bare)} (${spread(t.bares, (x) => secs(x / 1000))}); with a copy into ` +
    `reused wasm memory ${secs(t.copied)}`);
  console.log(`page (${t.last.clips} clips)  ${secs(t.page)} (${t.pages.map((x) => secs(x / 1000)).join(", ")}): ` +
    `page / bare read = ${(t.page / t.bare).toFixed(2)} (goal <= 1.25; paired, run by run: median ` +
    `${r2(median(t.ratios))}, ${spread(t.ratios, r2)}), page / read with copy = ` +
    `${(t.page / t.copied).toFixed(2)}, page / console = ${(t.page / c.secs).toFixed(2)}` +
    (c1 ? `, page / console on one core = ${(t.page / c1.secs).toFixed(2)} (goal <= 2)` : ""));
  const ms = (x) => (x || 0).toFixed(0) + " ms";
  const sp = t.split;
  if (sp.pass !== undefined) {
    console.log(`  from the pick (medians): worker started ${ms(sp.start)}, core compiled ${ms(sp.compile)}` +
      (sp.ahead > 0 ? ` (both done ahead, ready ${ms(sp.ahead)} before the pick)` : "") + `, run ` +
      `asked ${ms(sp.ask)}, mounted and listed ${ms(sp.list)}, the pass ${ms(sp.pass)}, last batch to done ${ms(sp.end)}`);
  }
  console.log(`  in the worker: the pass ${ms(st.pass)}: reads of the input ${ms(st.read)}, measures of the WAVs ` +
    `${ms(st.write)}, the rest (the core's search, walk and swap) ${ms(st.pass - st.read - st.write)}`);
  const lt = (name) => {
    const l = m.long.phases[name] || { task: 0, gap: 0 };
    return (m.long.byTasks ? `longest task ${ms(l.task)} (0: none of 50 ms or more), ` : "") +
      `a 5 ms timer late by ${ms(l.gap)} at most`;
  };
  console.log(`  main thread (goal: no task over 100 ms): the pass: ${lt("pass")}; two clips played: ${lt("play")}; ` +
    `Save all: ${lt("save")}` + (m.long.byTasks ? "" : " (no long-task entries in this browser)"));
  console.log(`  Save all (two clips played first) ${secs(m.saveSecs)}, ${m.saved[0]} WAV files, ${mib(m.saved[1])}`);
  console.log(`memory: renderer peak resident ${mib(m.peak)} (${mib(m.passPeak)} through the pass and two clips ` +
    `played, before Save all; grew ${mib(m.growth)} from before the run; goal < 400 MiB); wasm memory ` +
    `${mib(m.wasm)}; the worker's heap at its peak ` + (m.workerPeak >= 0 ? mib(m.workerPeak) : "not measured (no protocol for it)") +
    `; bound for worker heap + wasm (largest voice file + 64 MiB) ${mib(largest + 64 * MiB)}` +
    (m.workerPeak >= 0 ? `, measured ${mib(m.workerPeak + m.wasm)}; the page's own heap at its peak ${mib(m.mainPeak)} (${mib(m.mainTotal)} taken from the system)` : ""));
}

try {
  if (only === "" || only === "image") {
    const iso = makeBigImage(nativeDir, work, totalMiB);
    await bench(`image of about ${totalMiB} MiB`, iso, Number(fs.readFileSync(iso + ".largest", "utf8")));
    fs.rmSync(iso, { force: true });
  }
  if (only === "" || only === "chd") {
    const iso = makeBigImage(nativeDir, work, totalMiB);
    const chd = path.join(work, "big.chd");
    const made = spawnSync("chdman", ["createcd", "-f", "-c", "cdlz", "-i", iso, "-o", chd], { stdio: "ignore" });
    const largest = Number(fs.readFileSync(iso + ".largest", "utf8"));
    fs.rmSync(iso, { force: true });
    if (made.status === 0) await bench(`image of about ${totalMiB} MiB as a cdlz CHD`, chd, largest, true);
    else console.log("chdman createcd failed or is not installed (Debian: mame-tools): no CHD figures");
    fs.rmSync(chd, { force: true });
  }
  if (only === "" || only === "clips") {
    const iso = makeClipsDisc(nativeDir, work);
    await bench("clips disc", iso, 78 + 32 * 256 + 2 + 256 + 256 * 2048);
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
