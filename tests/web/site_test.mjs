// The site as an installed, offline app, in headless Chromium over a
// loopback HTTP server: the first visit installs the service worker and its
// cache; with the network off the page loads again and runs a pick; a new
// build served later replaces the cached one on the next visit. Opened from
// disk, the page registers no worker. The pick is a disc whose names Windows
// cannot hold: each gets its voice file's failure line, none is left out or
// saved. And a folder pick keeps a name's backslash as one name of the root.
//
//   node tests/web/site_test.mjs NATIVE_BUILD SITE
//
// NATIVE_BUILD holds make-sample-disc; SITE is the page's site folder (it is
// copied, and the copy is changed for the second build).
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [nativeArg, siteArg] = process.argv.slice(2);
if (!nativeArg || !siteArg) {
  console.error("usage: site_test.mjs NATIVE_BUILD SITE");
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.resolve(here, "../..");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "vv-site-"));
let failures = 0;

function check(ok, what, detail) {
  console.log((ok ? "ok    " : "FAIL  ") + what + (ok || detail === undefined ? "" : "\n      " + String(detail).slice(0, 800)));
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

// --- Fixtures ------------------------------------------------------------------

const site = path.join(work, "site");
fs.cpSync(path.resolve(siteArg), site, { recursive: true });
const disc = path.join(work, "disc");
execFileSync(path.join(path.resolve(nativeArg), "make-sample-disc"), [disc], { stdio: "ignore" });

// A disc whose primary names hold what Windows cannot: genisoimage writes
// INTERA1.SND ... (no Joliet, so the primary names are read), and each name's
// bytes are then put in place in its directory record, the same length.
const odd = ["\\", "/", ":", "*", "?", '"', "<", ">", "|", "\x01"];
const oddDir = path.join(work, "odd");
fs.mkdirSync(oddDir);
const voice = fs.readFileSync(path.join(disc, "INTER01.SND"));
const letters = "ABCDEFGHIJ";
odd.forEach((_, i) => fs.writeFileSync(path.join(oddDir, `INTERX${letters[i]}.SND`), voice));
fs.writeFileSync(path.join(oddDir, "INTER01.SND"), voice); // a name that is held: its control
const oddIso = path.join(work, "odd.iso");
execFileSync("genisoimage", ["-quiet", "-V", "ODD", "-o", oddIso, oddDir]);
{
  const image = fs.readFileSync(oddIso);
  odd.forEach((c, i) => {
    const from = Buffer.from(`INTERX${letters[i]}.SND;1`, "latin1");
    const at = image.indexOf(from);
    if (at < 0) throw new Error("genisoimage wrote no record named " + from);
    Buffer.from(`INTER${c}${letters[i]}.SND;1`, "latin1").copy(image, at);
  });
  fs.writeFileSync(oddIso, image);
}

// A folder that holds a name with a backslash beside a subfolder of the
// same look.
const slashFolder = path.join(work, "picked");
fs.mkdirSync(path.join(slashFolder, "SUB"), { recursive: true });
fs.writeFileSync(path.join(slashFolder, "INTER\\X.SND"), voice);
fs.writeFileSync(path.join(slashFolder, "SUB", "Y.SND"), voice);
fs.writeFileSync(path.join(slashFolder, "INTER01.SND"), voice);

// --- The server ------------------------------------------------------------------

function serve(root) {
  return new Promise((ok) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      const file = path.join(root, path.normalize(name));
      if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      const types = {
        ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
        ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".png": "image/png",
      };
      res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
      res.end(fs.readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => ok(server));
  });
}

function buildOf(file) {
  return /var VV_BUILD = "([0-9a-f]+)"/.exec(fs.readFileSync(file, "utf8"))[1];
}

async function cacheKeys(page) {
  return page.evaluate(() => caches.keys());
}

async function untilCaches(page, want) {
  for (let i = 0; i < 100; i++) {
    const keys = await cacheKeys(page).catch(() => []);
    if (keys.length === 1 && keys[0] === want) return keys;
    await page.waitForTimeout(100);
  }
  return cacheKeys(page);
}

async function runPick(page, files) {
  await page.setInputFiles("#pick", files);
  await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout: 60000 });
  return {
    state: await page.getAttribute("body", "data-state"),
    log: await page.textContent("#log"),
    clips: await page.$$eval("[data-name]", (l) => l.map((x) => x.dataset.name)),
  };
}

const server = await serve(site);
const origin = `http://127.0.0.1:${server.address().port}/`;
// A profile of its own on disk: an Incognito-like context is never offered an
// install.
const profile = path.join(work, "profile");
const context = await chromium.launchPersistentContext(profile, { executablePath: findChromium(), headless: true });
const page = context.pages()[0] || (await context.newPage());
const errors = [];
page.on("pageerror", (e) => errors.push(String(e)));

try {
  // The first visit: the worker takes the page over and fills its cache.
  const first = buildOf(path.join(site, "sw.js"));
  await page.goto(origin);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  check(JSON.stringify(await untilCaches(page, "vv-site-" + first)) === JSON.stringify(["vv-site-" + first]),
        "first visit: one cache, of this build", await cacheKeys(page));

  // Installable: the manifest parses, its icons load, nothing bars an install.
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send("Page.getAppManifest");
  check(manifest.errors.length === 0 && /"display": "standalone"/.test(manifest.data), "the manifest parses", JSON.stringify(manifest.errors));
  const installability = await cdp.send("Page.getInstallabilityErrors");
  check(installability.installabilityErrors.length === 0, "nothing bars an install", JSON.stringify(installability.installabilityErrors));
  const icons = await page.evaluate(async () => {
    const out = {};
    for (const src of ["icon-192.png", "icon-512.png", "icon.svg"]) {
      const img = new Image();
      img.src = src;
      await img.decode().catch(() => {});
      out[src] = img.naturalWidth;
    }
    return out;
  });
  check(icons["icon-192.png"] === 192 && icons["icon-512.png"] === 512 && icons["icon.svg"] > 0, "the icons load at their sizes", JSON.stringify(icons));

  // A download streamed by the worker: a ZIP written by the page's writer
  // piece by piece, each piece sent when the download asks for one.
  const zipName = "INTERソ voices.zip";
  const [download, streamed] = await Promise.all([
    page.waitForEvent("download", { timeout: 30000 }),
    page.evaluate(async (name) => {
      const ch = new MessageChannel();
      let credit = 0, pulls = 0, wake = null, ready;
      const isReady = new Promise((ok) => { ready = ok; });
      ch.port1.onmessage = (e) => {
        if (e.data.type === "ready") ready();
        if (e.data.type === "pull") { credit++; pulls++; }
        if (wake) { const w = wake; wake = null; w(); }
      };
      navigator.serviceWorker.controller.postMessage({ type: "vv-download", id: "t1", name }, [ch.port2]);
      await isReady;
      const frame = document.createElement("iframe");
      frame.hidden = true;
      frame.src = "vv-download/t1/" + encodeURIComponent(name);
      document.body.appendChild(frame);
      let sent = 0;
      const sink = {
        async write(c) {
          while (credit === 0) await new Promise((w) => { wake = w; });
          credit--;
          sent++;
          const copy = c.slice();
          ch.port1.postMessage({ type: "chunk", chunk: copy }, [copy.buffer]);
        },
        async close() { ch.port1.postMessage({ type: "done" }); },
      };
      const z = vvZip.writer(sink);
      const entries = [["INTERソ_01.WAV", 3 << 20], ["A_01.WAV", 1], ["LAST_01.WAV", 70000]];
      for (const [entry, size] of entries) {
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i++) bytes[i] = (i * 7 + size) & 0xff;
        await z.begin(entry, size, vvZip.crc32(bytes, 0));
        for (let at = 0; at < size; at += 256 << 10) await z.write(bytes.subarray(at, at + (256 << 10)));
        await z.end();
      }
      await z.finish();
      return { sent, pulls };
    }, zipName),
  ]);
  const saved = path.join(work, "streamed.zip");
  await download.saveAs(saved);
  check(download.suggestedFilename() === zipName, "a streamed download: named as the page named it", download.suggestedFilename());
  const listing = execFileSync("unzip", ["-Z1", saved], { env: { ...process.env, LANG: "C.UTF-8" } }).toString();
  const tested = execFileSync("unzip", ["-tq", saved]).toString();
  check(/No errors/.test(tested) && listing === "INTERソ_01.WAV\nA_01.WAV\nLAST_01.WAV\n",
        "a streamed download: the ZIP arrives whole", listing + tested);
  check(streamed.sent > 10 && streamed.pulls >= streamed.sent, "a streamed download: each piece was asked for", JSON.stringify(streamed));

  // Offline: the page loads again from the cache and runs a pick.
  await context.setOffline(true);
  await page.reload();
  check((await page.title()) !== "" && (await page.$("#pick")) !== null, "offline: the page loads");
  const run = await runPick(page, [oddIso]);
  check(run.state === "done", "offline: the pick runs to its end", run.state + "\n" + run.log);
  check(run.log.includes("done > INTER01_01.WAV\n") && run.log.includes("Success > INTER01\n"), "offline: the held name is read", run.log);
  // Every name Windows cannot hold fails as a write, under its own name.
  const failed = odd.filter((c, i) => {
    const stem = `INTER${c}${letters[i]}`;
    const shown = c === "\x01" ? [stem, `INTER\\x01${letters[i]}`] : [stem];
    return shown.some((s) => run.log.includes("ファイルの書き込みに失敗しました。in wav_out\nFailure > " + s + "\n"));
  });
  check(failed.length === odd.length, "names Windows cannot hold: each has its failure line",
        JSON.stringify(odd.filter((c) => !failed.includes(c))) + "\n" + run.log);
  check((run.log.match(/^Success > /gm) || []).length === 1 && run.clips.every((n) => /^INTER01_\d\d\.WAV$/.test(n)),
        "names Windows cannot hold: nothing of theirs is saved", JSON.stringify(run.clips));

  // The folder pick keeps the backslash of a name in the folder's root.
  await page.addScriptTag({ url: "names.js" });
  await page.evaluate(() => {
    const input = document.createElement("input");
    input.type = "file";
    input.id = "probe-folder";
    input.webkitdirectory = true;
    document.body.appendChild(input);
  });
  await page.setInputFiles("#probe-folder", slashFolder);
  const placed = await page.evaluate(() => [...document.getElementById("probe-folder").files]
    .map((f) => [vvNames.pathInFolder(f), f.webkitRelativePath]).sort());
  check(JSON.stringify(placed.map((p) => p[0])) === JSON.stringify(["INTER01.SND", "INTER\\X.SND", "SUB/Y.SND"]),
        "a folder pick: a name's backslash stays in the name", JSON.stringify(placed));

  // A new build: any changed byte gives a new stamp; the next visit (online)
  // brings it in, and offline it is then the one served.
  fs.appendFileSync(path.join(site, "page.js"), "\n// the second build\n");
  fs.writeFileSync(path.join(site, "index.html"),
                   fs.readFileSync(path.join(site, "index.html"), "utf8").replace("<title>", '<meta name="vv-test-build" content="2">\n<title>'));
  execFileSync("cmake", [`-DIN=${path.join(source, "web/sw.js")}`, `-DSITE=${site}`, `-DOUT=${path.join(site, "sw.js")}`,
                         "-P", path.join(source, "web/stamp_sw.cmake")]);
  const second = buildOf(path.join(site, "sw.js"));
  check(second !== first, "a changed file gives a new stamp");
  await context.setOffline(false);
  await page.goto(origin);
  const keys = await untilCaches(page, "vv-site-" + second);
  check(JSON.stringify(keys) === JSON.stringify(["vv-site-" + second]), "next visit: the new build's cache replaces the old", JSON.stringify(keys));
  await context.setOffline(true);
  await page.reload();
  check((await page.$('meta[name="vv-test-build"]')) !== null, "offline after it: the new build is served");
  const again = await runPick(page, [path.join(disc, "INTER01.SND")]);
  check(again.state === "done" && again.log.includes("Success > INTER01\n"), "offline after it: a pick runs", again.log);
  await context.setOffline(false);

  // From disk: no worker, and the page runs as before.
  await page.goto(pathToFileURL(path.join(site, "index.html")).href);
  await page.waitForTimeout(300);
  check(await page.evaluate(() => !navigator.serviceWorker || navigator.serviceWorker.controller === null),
        "from disk: no service worker");
  const fromDisk = await runPick(page, [path.join(disc, "INTER01.SND")]);
  check(fromDisk.state === "done", "from disk: a pick runs", fromDisk.log);
  check(errors.length === 0, "no script error on any page", errors.join("\n"));
} finally {
  await context.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? "all passed" : failures + " failed");
process.exit(failures === 0 ? 0 : 1);
