// The site as an installed, offline app, in headless Chromium and Firefox
// (puppeteer-core; Firefox over WebDriver BiDi) over a loopback HTTP server:
// the first visit installs the service worker and its cache; with the
// network off (the server drops every connection, and Chromium is also set
// offline) the page loads again and runs a pick; a new build served later
// replaces the cached one on the next visit; a download streamed by the
// worker arrives whole. Opened from disk, the page registers no worker. The
// offline pick is a disc whose names Windows cannot hold: each gets its
// voice file's failure line, none is left out or saved. In Chromium also:
// nothing bars an install, and a folder pick keeps a name's backslash as one
// name of the folder's root.
//
//   node tests/web/site_test.mjs NATIVE_BUILD SITE [--browser chromium|firefox]
//
// NATIVE_BUILD holds make-sample-disc; SITE is the page's site folder (it is
// copied, and the copy is changed for the second build).
import puppeteer from "puppeteer-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [nativeArg, siteArg] = process.argv.slice(2).filter((a, i, all) => a !== "--browser" && all[i - 1] !== "--browser");
const only = process.argv.includes("--browser") ? process.argv[process.argv.indexOf("--browser") + 1] : null;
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

// The system's browsers (CHROMIUM, FIREFOX, else on PATH); nothing is
// downloaded. A browser that is not installed is skipped.
function browserPath(kind) {
  const env = process.env[kind.toUpperCase()];
  if (env) return env;
  const names = kind === "firefox" ? ["firefox-esr", "firefox"] : ["chromium", "chromium-browser", "google-chrome"];
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

// --- Fixtures ------------------------------------------------------------------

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

// A server that can be taken off the network: while down it drops every
// connection, as a machine without a network fails every request. Its files
// may be kept by the browser's HTTP cache for a day.
function serve(root) {
  return new Promise((ok) => {
    const server = http.createServer((req, res) => {
      if (server.down) {
        req.socket.destroy();
        return;
      }
      const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      // fetching.html: the page with a policy that also lets it fetch from
      // its own origin, to read a streamed download back itself.
      const fetching = name === "fetching.html";
      const file = path.join(root, path.normalize(fetching ? "index.html" : name));
      if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      const types = {
        ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
        ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".png": "image/png",
      };
      // As a static host often serves them: fresh for a day, so a browser's
      // HTTP cache would give a file of the build it saw before.
      res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream",
                           "cache-control": "public, max-age=86400" });
      const body = fs.readFileSync(file);
      res.end(fetching ? body.toString("utf8").replace("connect-src ", "connect-src 'self' ") : body);
    });
    server.listen(0, "127.0.0.1", () => ok(server));
  });
}

// Changes the site as a new build would and stamps its worker as the build
// does; returns the new stamp.
function secondBuild(dir) {
  fs.appendFileSync(path.join(dir, "page.js"), "\n// the second build\n");
  fs.writeFileSync(path.join(dir, "index.html"),
                   fs.readFileSync(path.join(dir, "index.html"), "utf8").replace("<title>", '<meta name="vv-test-build" content="2">\n<title>'));
  execFileSync("cmake", [`-DIN=${path.join(source, "web/sw.js")}`, `-DSITE=${dir}`, `-DOUT=${path.join(dir, "sw.js")}`,
                         "-P", path.join(source, "web/stamp_sw.cmake")]);
  return buildOf(path.join(dir, "sw.js"));
}

function buildOf(file) {
  return /var VV_BUILD = "([0-9a-f]+)"/.exec(fs.readFileSync(file, "utf8"))[1];
}

async function untilCaches(page, want) {
  let keys = [];
  for (let i = 0; i < 150; i++) {
    keys = await page.evaluate(() => caches.keys()).catch(() => []);
    if (keys.length === 1 && keys[0] === want) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return JSON.stringify(keys);
}

async function untilControlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) await new Promise((r) => setTimeout(r, 100));
    return !!navigator.serviceWorker.controller;
  });
}

async function runPick(page, files) {
  await (await page.$("#pick")).uploadFile(...files);
  await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout: 60000 });
  // The page's own account of its log and clips (the list on screen shows
  // only the rows near it).
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    log: window.vvPageLog(),
    clips: window.vvPageClips().map((c) => c.name),
  }));
}

// Writes a ZIP with the page's writer into a download streamed by the worker,
// each piece sent only when the download asks for one. With viaFrame the
// page's hidden frame starts the download, as the page does; else the page
// reads it back itself with fetch (what it got is returned).
async function streamZip(page, name, viaFrame) {
  return page.evaluate(async (name, viaFrame) => {
    const ch = new MessageChannel();
    let credit = 0, pulls = 0, wake = null, ready;
    const isReady = new Promise((ok) => { ready = ok; });
    ch.port1.onmessage = (e) => {
      if (e.data.type === "ready") ready();
      if (e.data.type === "pull") { credit++; pulls++; }
      if (wake) { const w = wake; wake = null; w(); }
    };
    const id = "t" + Date.now();
    navigator.serviceWorker.controller.postMessage({ type: "vv-download", id, name }, [ch.port2]);
    await isReady;
    const url = "vv-download/" + id + "/" + encodeURIComponent(name);
    let fetched = null;
    if (viaFrame) {
      const frame = document.createElement("iframe");
      frame.hidden = true;
      frame.src = url;
      document.body.appendChild(frame);
    } else {
      // As base64: a driver carries one string far faster than an array.
      fetched = fetch(url).then(async (r) => {
        const bytes = new Uint8Array(await r.arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return { b64: btoa(text), disposition: r.headers.get("content-disposition") };
      });
    }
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
    for (const [entry, size] of [["INTERソ_01.WAV", 3 << 20], ["A_01.WAV", 1], ["LAST_01.WAV", 70000]]) {
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i++) bytes[i] = (i * 7 + size) & 0xff;
      await z.begin(entry, size, vvZip.crc32(bytes, 0));
      for (let at = 0; at < size; at += 256 << 10) await z.write(bytes.subarray(at, at + (256 << 10)));
      await z.end();
    }
    await z.finish();
    return { sent, pulls, fetched: fetched && (await fetched) };
  }, name, viaFrame);
}

function checkZip(what, file) {
  const env = { ...process.env, LANG: "C.UTF-8" };
  const listing = execFileSync("unzip", ["-Z1", file], { env }).toString();
  const tested = execFileSync("unzip", ["-tq", file], { env }).toString();
  check(/No errors/.test(tested) && listing === "INTERソ_01.WAV\nA_01.WAV\nLAST_01.WAV\n", what, listing + tested);
}

async function session(kind) {
  const exe = browserPath(kind);
  if (!exe) {
    console.log(`skip  ${kind}: not installed`);
    return;
  }
  const at = (what) => `${kind}, ${what}`;
  const site = path.join(work, "site-" + kind);
  fs.cpSync(path.resolve(siteArg), site, { recursive: true });
  const server = await serve(site);
  const origin = `http://127.0.0.1:${server.address().port}/`;
  // A profile of its own on disk: a private window is never offered an install.
  const browser = kind === "firefox"
    ? await puppeteer.launch({ browser: "firefox", executablePath: exe, protocol: "webDriverBiDi", headless: true })
    : await puppeteer.launch({ executablePath: exe, headless: true, args: ["--no-sandbox"], userDataDir: path.join(work, "profile-" + kind) });
  const page = await browser.newPage();
  const errors = [];
  // Firefox reports a request cut short while a worker takes a page over (at
  // the first visit, and when the old build's page reloads itself for the new
  // one) as a failed load of the worker's. Every load this test needs is
  // checked by its own step, so in Firefox those reports are shown, not
  // counted; any other error counts.
  page.on("pageerror", (e) => {
    if (kind === "firefox" && /ServiceWorker intercepted the request/.test(String(e))) {
      console.log("note  " + at("a load cut short while a worker took over: ") + String(e).slice(0, 160));
      return;
    }
    errors.push(String(e));
  });
  const offline = async (off) => {
    server.down = off;
    if (kind === "chromium") await page.setOfflineMode(off);
  };
  try {
    // The first visit: the worker takes the page over and fills its cache.
    const first = buildOf(path.join(site, "sw.js"));
    await page.goto(origin);
    check(await untilControlled(page), at("first visit: the worker takes the page over"));
    check(await untilCaches(page, "vv-site-" + first) === JSON.stringify(["vv-site-" + first]), at("first visit: one cache, of this build"));

    if (kind === "chromium") {
      // Installable: the manifest parses, nothing bars an install.
      const cdp = await page.createCDPSession();
      const manifest = await cdp.send("Page.getAppManifest");
      check(manifest.errors.length === 0 && /"display": "standalone"/.test(manifest.data), at("the manifest parses"), JSON.stringify(manifest.errors));
      const inst = await cdp.send("Page.getInstallabilityErrors");
      check(inst.installabilityErrors.length === 0, at("nothing bars an install"), JSON.stringify(inst.installabilityErrors));
    }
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
    check(icons["icon-192.png"] === 192 && icons["icon-512.png"] === 512 && icons["icon.svg"] > 0, at("the icons load at their sizes"), JSON.stringify(icons));

    // A streamed download.
    const zipName = "INTERソ voices.zip";
    if (kind === "chromium") {
      const downloads = path.join(work, "downloads");
      const cdp = await browser.target().createCDPSession();
      await cdp.send("Browser.setDownloadBehavior", { behavior: "allowAndName", downloadPath: downloads, eventsEnabled: true });
      let suggested = null;
      const done = new Promise((ok, bad) => {
        cdp.on("Browser.downloadWillBegin", (e) => { suggested = e.suggestedFilename; });
        cdp.on("Browser.downloadProgress", (e) => {
          if (e.state === "completed") ok(path.join(downloads, e.guid));
          if (e.state === "canceled") bad(new Error("the download was cancelled"));
        });
      });
      const streamed = await streamZip(page, zipName, true);
      const file = await done;
      check(suggested === zipName, at("a streamed download: named as the page named it"), suggested);
      checkZip(at("a streamed download: the ZIP arrives whole"), file);
      check(streamed.sent > 10 && streamed.pulls >= streamed.sent, at("a streamed download: each piece was asked for"), JSON.stringify(streamed));
    } else {
      await page.goto(origin + "fetching.html");
      const streamed = await streamZip(page, zipName, false);
      const file = path.join(work, "fetched.zip");
      fs.writeFileSync(file, Buffer.from(streamed.fetched.b64, "base64"));
      check(/attachment/.test(streamed.fetched.disposition), at("a streamed download: given as an attachment"), streamed.fetched.disposition);
      checkZip(at("a streamed download: the ZIP arrives whole"), file);
    }

    // Offline: the page loads again from the cache and runs a pick.
    await page.goto(origin);
    await offline(true);
    await page.reload();
    check((await page.$("#pick")) !== null, at("offline: the page loads"));
    const run = await runPick(page, [oddIso]);
    check(run.state === "done", at("offline: the pick runs to its end"), run.state + "\n" + run.log);
    check(run.log.includes("done > INTER01_01.WAV\n") && run.log.includes("Success > INTER01\n"), at("offline: the held name is read"), run.log);
    // Every name Windows cannot hold fails as a write, under its own name; a
    // name holding '/' is never opened as a path, on any host: it is not found.
    const failed = odd.filter((c, i) => {
      const stem = `INTER${c}${letters[i]}`;
      if (c === "/") return run.log.includes(`ファイルが見つかりません。> /in/odd.iso/${stem}.SND\nFailure > ${stem}.SND\n`);
      const shown = c === "\x01" ? [stem, `INTER\\x01${letters[i]}`] : [stem];
      return shown.some((s) => run.log.includes("ファイルの書き込みに失敗しました。in wav_out\nFailure > " + s + "\n"));
    });
    check(failed.length === odd.length, at("names Windows cannot hold: each has its failure line"),
          JSON.stringify(odd.filter((c) => !failed.includes(c))) + "\n" + run.log);
    check((run.log.match(/^Success > /gm) || []).length === 1 && run.clips.every((n) => /^INTER01_\d\d\.WAV$/.test(n)),
          at("names Windows cannot hold: nothing of theirs is saved"), JSON.stringify(run.clips));

    if (kind === "chromium") {
      // The folder pick keeps the backslash of a name in the folder's root.
      await page.addScriptTag({ url: "names.js" });
      await (await page.$("#pick-folder")).uploadFile(slashFolder);
      await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout: 60000 });
      const placed = await page.evaluate(() => [...document.getElementById("pick-folder").files]
        .map((f) => [vvNames.pathInFolder(f), f.webkitRelativePath]).sort());
      check(JSON.stringify(placed.map((p) => p[0])) === JSON.stringify(["INTER01.SND", "INTER\\X.SND", "SUB/Y.SND"]),
            at("a folder pick: a name's backslash stays in the name"), JSON.stringify(placed));
    }

    // A new build: any changed byte gives a new stamp; the next visit (online)
    // brings it in, and offline it is then the one served.
    const second = secondBuild(site);
    check(second !== first, at("a changed file gives a new stamp"));
    await offline(false);
    await page.goto(origin);
    check(await untilCaches(page, "vv-site-" + second) === JSON.stringify(["vv-site-" + second]), at("next visit: the new build's cache replaces the old"));
    // Filled from the server, not from the HTTP cache, which still holds the
    // first build's files as fresh.
    const cached = await page.evaluate(async (name) => {
      const c = await caches.open(name);
      const text = async (f) => { const r = await c.match(f); return r ? r.text() : ""; };
      return { page: (await text("page.js")).includes("// the second build"), index: (await text("index.html")).includes("vv-test-build") };
    }, "vv-site-" + second);
    check(cached.page && cached.index, at("next visit: the new cache holds the new build's files, though the HTTP cache holds the old as fresh"),
          JSON.stringify(cached));
    // The page of that visit was the old build's, which reloads itself once the
    // new worker takes over: the network goes only once a page of the new
    // build stands, or the old page's requests cut short by its reload would
    // count as errors of the new build.
    await page.goto(origin);
    await untilControlled(page);
    await offline(true);
    await page.reload();
    check((await page.$('meta[name="vv-test-build"]')) !== null, at("offline after it: the new build is served"));
    const again = await runPick(page, [path.join(disc, "INTER01.SND")]);
    check(again.state === "done" && again.log.includes("Success > INTER01\n"), at("offline after it: a pick runs"), again.log);
    await offline(false);

    // From disk: no worker, and the page runs as before.
    await page.goto(pathToFileURL(path.join(site, "index.html")).href);
    await new Promise((r) => setTimeout(r, 300));
    check(await page.evaluate(() => !navigator.serviceWorker || navigator.serviceWorker.controller === null), at("from disk: no service worker"));
    const fromDisk = await runPick(page, [path.join(disc, "INTER01.SND")]);
    check(fromDisk.state === "done", at("from disk: a pick runs"), fromDisk.log);
    check(errors.length === 0, at("no script error on any page"), errors.join("\n"));
  } finally {
    await browser.close();
    server.close();
  }
}

try {
  for (const kind of ["chromium", "firefox"]) if (!only || only === kind) await session(kind);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? "all passed" : failures + " failed");
process.exit(failures === 0 ? 0 : 1);
