// What the page's tests and benchmark share: fixtures made by our own tools,
// the console program's results on them, and a driver of the system's
// browsers (puppeteer-core: Chromium over the DevTools protocol, Firefox over
// WebDriver BiDi) that picks files, plays a clip and catches what the page
// saves. A save is caught in the page itself: the file picker is a stand-in
// whose writable hands each piece to this process, and a download link's Blob
// is read and handed over the same way, so nothing depends on a browser's
// download folder.
import puppeteer from "puppeteer-core";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

import { zipReaders } from "./zip_readers.mjs";

const MiB = 1 << 20;

function tool(nativeDir, name, ...args) {
  execFileSync(path.join(nativeDir, name), args, { stdio: ["ignore", "ignore", "inherit"] });
}

export function makeSampleFixtures(nativeDir, work) {
  const disc = path.join(work, "disc");
  fs.mkdirSync(disc);
  tool(nativeDir, "make-sample-disc", disc);
  const iso = path.join(work, "disc.iso");
  execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, disc]);
  // The sheet names its data file in capitals, as sheets written on Windows do.
  const bin = path.join(work, "voices.bin");
  const cue = path.join(work, "voices.cue");
  tool(nativeDir, "make-raw-image", iso, bin, cue, "VOICES.BIN");
  // An Alcohol pair, with subchannel data in its sectors.
  tool(nativeDir, "make-raw-image", "--alcohol", iso, work, "voices");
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
  return { disc, iso, bin, cue, mds, mdf, damaged, junk, bigDisc };
}

// Two voice files of one voice of 8.6 MiB each, in an ISO: every clip's
// bytes fill whole 4 MiB pieces of a save and run on into the next.
export function makePiecesDisc(nativeDir, work) {
  const dir = path.join(work, "pieces-disc");
  tool(nativeDir, "make-sample-disc", dir, "--files", "2", "--min-size", "9000000", "--max-size", "9000000",
       "--record-at", "0", "--voices", "1");
  const iso = path.join(work, "pieces.iso");
  execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, dir]);
  fs.rmSync(dir, { recursive: true, force: true });
  return iso;
}

// 100 voice files of 256 voices of 2 KiB: 25,600 clips in a 51 MiB ISO.
export function makeClipsDisc(nativeDir, work) {
  const dir = path.join(work, "clips-disc");
  const size = 78 + 32 * 256 + 2 + 256 + 256 * 2048;
  tool(nativeDir, "make-sample-disc", dir, "--files", "100", "--min-size", String(size),
       "--max-size", String(size), "--record-at", "0", "--voices", "256");
  const iso = path.join(work, "clips.iso");
  execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, dir]);
  fs.rmSync(dir, { recursive: true, force: true });
  return iso;
}

// About mib MiB of voice files (20 of them, a half to one and a half of the
// mean size each, 8 voices each) in an ISO.
export function makeBigImage(nativeDir, work, mib) {
  const dir = path.join(work, `big-${mib}`);
  const per = (mib * MiB) / 20;
  tool(nativeDir, "make-sample-disc", dir, "--files", "20", "--min-size", String(Math.round(per * 0.5)),
       "--max-size", String(Math.round(per * 1.5)), "--voices", "8");
  const largest = Math.max(...fs.readdirSync(dir).map((f) => fs.statSync(path.join(dir, f)).size));
  const iso = path.join(work, `big-${mib}.iso`);
  execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", iso, dir]);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.writeFileSync(iso + ".largest", String(largest));
  return iso;
}

const sjis = new TextDecoder("shift_jis");
const utf8 = new TextDecoder("utf-8", { fatal: true });

// A name in the bytes it came in, as the log shows it: UTF-8 where they are
// that, else Shift-JIS.
function shownName(name) {
  try {
    return utf8.decode(name);
  } catch {
    return sjis.decode(name);
  }
}

// The console's stdout, as a reader sees it: the program's texts in
// Shift-JIS, and each line's name after its first "> " in the bytes it came
// in: UTF-8 where they are that (the names of this system's folders and of a
// Joliet tree), else Shift-JIS.
export function consoleText(bytes) {
  let out = "";
  for (let from = 0; from < bytes.length;) {
    let end = bytes.indexOf(0x0a, from);
    if (end < 0) end = bytes.length;
    const line = bytes.subarray(from, end);
    const at = line.indexOf(Buffer.from("> "));
    let text = sjis.decode(line);
    if (at >= 0) {
      text = sjis.decode(line.subarray(0, at + 2)) + shownName(line.subarray(at + 2));
    }
    out += text + (end < bytes.length ? "\n" : "");
    from = end + 1;
  }
  return out;
}

// The console program on the same input: its lines after the dialogue,
// decoded, its exit status and its WAV files.
export function native(nativeDir, work, drive) {
  const out = fs.mkdtempSync(path.join(work, "native-"));
  const r = spawnSync(path.join(nativeDir, "velmora-voice"), [], {
    cwd: out, input: "D\n", env: { ...process.env, VELMORA_DRIVE_D: drive }, maxBuffer: 1 << 28,
  });
  const text = consoleText(r.stdout);
  const dialogue = "drive letter >\n";
  const log = text.slice(text.indexOf(dialogue) + dialogue.length);
  // Each WAV by its name as the log shows it: a disc's Shift-JIS name is
  // written in its own bytes here, and the page's list and ZIP give it as text.
  const wavs = {};
  for (const f of fs.readdirSync(out, { encoding: "buffer" })) {
    wavs[shownName(f)] = fs.readFileSync(Buffer.concat([Buffer.from(out + "/"), f]));
  }
  fs.rmSync(out, { recursive: true, force: true });
  return { log, status: r.status, wavs };
}

// Result blocks (a file's lines up to its result line and blank line), for
// folders: the page lists them in its own order, the host's folder in its.
export function blocks(log) {
  return log.split(/\n\n/).filter((b) => b !== "").sort();
}

export function sameWavs(got, want) {
  const a = Object.keys(got).sort(), b = Object.keys(want).sort();
  return a.length > 0 && JSON.stringify(a) === JSON.stringify(b) && a.every((k) => got[k].equals(want[k]));
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The archive read back with Python's zipfile, which also checks each
// entry's CRC: its WAVs, or {} when it is no sound archive of stored WAVs.
// Three readers we did not write must also find it whole, every entry under
// its own name: else {} as well.
export function readZip(file, work) {
  const readers = zipReaders(file);
  const bad = Object.entries(readers).filter(([, r]) => !r.ok);
  if (bad.length > 0) {
    console.log("      " + bad.map(([k, r]) => k + ": " + r.say.slice(0, 400)).join("\n      "));
    return {};
  }
  const out = fs.mkdtempSync(path.join(work, "unzipped-"));
  const r = spawnSync("python3", ["-c", `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad: sys.exit("bad CRC: " + bad)
    for i in z.infolist():
        if "/" in i.filename or i.compress_type != zipfile.ZIP_STORED: sys.exit("not a stored top-level WAV: " + i.filename)
    z.extractall(sys.argv[2])
`, file, out], { stdio: ["ignore", "inherit", "inherit"] });
  const wavs = {};
  if (r.status === 0) for (const f of fs.readdirSync(out)) wavs[f] = fs.readFileSync(path.join(out, f));
  fs.rmSync(out, { recursive: true, force: true });
  const names = Object.keys(wavs).sort();
  const same = (list) => JSON.stringify([...list].sort()) === JSON.stringify(names);
  if (!same(readers.unzip.names) || !same(readers["7z"].names) || !same(readers.bsdtar.names)) {
    console.log("      the readers list other names: " + JSON.stringify(readers.unzip.names.slice(0, 5)));
    return {};
  }
  return wavs;
}

function onPath(names) {
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("none of " + names.join(", ") + " on PATH");
}

export function browserPath(kind) {
  if (kind === "firefox") return process.env.FIREFOX || onPath(["firefox-esr", "firefox"]);
  return process.env.CHROMIUM || onPath(["chromium", "chromium-browser", "google-chrome"]);
}

// lang: the browser's languages ("ja", "en-US,en"), as its user would set
// them; the system's when not given.
// opts.downloads: the folder where Firefox puts what the page downloads,
// without asking (Chromium's is set for each page's context: see openPage).
// opts.dark: Firefox's pages in dark mode (its driver cannot emulate the
// media feature; Chromium's page can).
export async function launch(kind, lang, opts = {}) {
  const browser = await launchOnce(kind, lang, opts);
  // Firefox's driver has been seen to leave a close unanswered on a loaded
  // machine, for as long as the protocol's timeout: a browser that has not
  // closed in a minute is ended, and the run goes on.
  const close = browser.close.bind(browser);
  browser.close = () => within(60000, "closing the browser", close()).catch((e) => {
    console.log(`note  ${e.message}; its process is ended`);
    const child = browser.process();
    if (child) child.kill("SIGKILL");
  });
  return browser;
}

// A call that has not answered in this long is given up and said, never
// waited on until the protocol's timeout.
export function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, no) => {
    timer = setTimeout(() => no(new Error(`${what}: no answer in ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function launchOnce(kind, lang, opts) {
  const downloads = opts.downloads;
  if (kind === "firefox") {
    // A player may start by itself, as it does on a user's click.
    const prefs = { "media.autoplay.default": 0, ...(lang ? { "intl.accept_languages": lang } : {}) };
    if (opts.dark !== undefined) prefs["layout.css.prefers-color-scheme.content-override"] = opts.dark ? 0 : 1;
    if (downloads) {
      Object.assign(prefs, { "browser.download.dir": downloads, "browser.download.folderList": 2,
                             "browser.download.useDownloadDir": true, "browser.download.always_ask_before_handling_new_types": false,
                             "browser.helperApps.neverAsk.saveToDisk": "application/zip,application/octet-stream",
                             "browser.download.manager.showWhenStarting": false, "browser.download.start_downloads_in_tmp_dir": false });
    }
    return puppeteer.launch({ browser: "firefox", executablePath: browserPath(kind), protocol: "webDriverBiDi",
                              headless: true, protocolTimeout: 30 * 60000, extraPrefsFirefox: prefs });
  }
  const langArgs = lang ? [`--lang=${lang.split(",")[0]}`, `--accept-lang=${lang}`] : [];
  return puppeteer.launch({ executablePath: browserPath(kind), headless: true, args: ["--no-sandbox", ...langArgs],
                            protocolTimeout: 30 * 60000 });
}

// The site, and where the page's saves are sent when they are too large to
// hand over through the driver: PUT /vv-upload/<token>/<seq> appends a piece
// to work/<token>.bin. upload.html is index.html whose policy also lets it
// connect to its own origin, for those uploads; the page is otherwise the same.
export function serve(root, work) {
  const uploads = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const up = /^\/vv-upload\/(\w+)\/(\d+|close)$/.exec(url.pathname);
    if (up && req.method === "PUT") {
      const file = path.join(work, up[1] + ".bin");
      const parts = [];
      req.on("data", (d) => parts.push(d));
      req.on("end", () => {
        if (up[2] === "close") {
          if (!uploads.has(up[1])) {
            fs.writeFileSync(file, "");
            uploads.set(up[1], { file, closed: false });
          }
          uploads.get(up[1]).closed = true;
        } else {
          fs.appendFileSync(file, Buffer.concat(parts));
          if (!uploads.has(up[1])) uploads.set(up[1], { file, closed: false });
        }
        res.writeHead(200).end();
      });
      return;
    }
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const upload = name === "upload.html";
    const file = path.join(root, path.normalize(upload ? "index.html" : name));
    if (!file.startsWith(root) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
                    ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".png": "image/png" };
    let body = fs.readFileSync(file);
    if (upload) body = Buffer.from(body.toString("utf8").replace("connect-src ", "connect-src 'self' "));
    res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
    res.end(body);
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => {
    server.origin = `http://127.0.0.1:${server.address().port}`;
    server.uploads = uploads;
    ok(server);
  }));
}

// Put into the page before its scripts: the stand-in file picker and the
// catch of download links. Each save gets a token; its pieces go by upload
// (opts.upload) or through the driver's binding, base64. sink says where
// Save all goes, as the page would choose it in a browser that offers:
//   "file"      a file picker (a stand-in that hands each piece over: the
//               default), links caught in the page;
//   "folder"    a folder picker, whose folder is one of the origin's private
//               file system, so the page writes real files (read back after);
//   "download"  no picker: the page's service worker streams the download,
//               which the browser saves in its download folder;
//   "blob"      no picker, no service worker (file://): a link to a Blob,
//               which the browser downloads.
// The stand-in file picker's writable reads a piece late, a task after its
// write was made, and resolves the write only then, as a real file's
// writable may: a page that changes a piece before its write has resolved
// is caught.
function installCatch(upload, sink) {
  const send = async (token, seq, bytes) => {
    if (upload) {
      const r = await fetch(`/vv-upload/${token}/${seq}`, { method: "PUT", body: bytes });
      if (!r.ok) throw new Error("upload refused");
      return;
    }
    let text = "";
    if (bytes) for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    await window.vvTestPut(token, seq, bytes ? btoa(text) : null);
  };
  let saves = 0;
  const token = () => "s" + Date.now().toString(36) + (saves++);
  window.vvTestSaves = [];
  window.vvTestSend = send;
  if (sink === "file") {
    window.showSaveFilePicker = async (o) => ({
      name: o.suggestedName,
      createWritable: async () => {
        const t = token();
        let seq = 0;
        window.vvTestSaves.push({ token: t, name: o.suggestedName, how: "picked file" });
        return {
          write: async (c) => {
            await new Promise((ok) => setTimeout(ok, 0));
            await send(t, seq++, c);
          },
          close: async () => { await send(t, "close", null); },
          abort: async () => {},
        };
      },
    });
  } else {
    delete window.showSaveFilePicker;
  }
  if (sink === "folder") {
    window.showDirectoryPicker = async () => {
      const root = await navigator.storage.getDirectory();
      const name = token();
      window.vvTestSaves.push({ token: name, name, how: "folder" });
      const dir = await root.getDirectoryHandle(name, { create: true });
      // The folder as the page uses it; with vvTestCancelAtWrite set, Cancel
      // saving is clicked as that write (counted over the folder's files) is made.
      let writes = 0;
      return {
        name: dir.name,
        removeEntry: (n, o) => dir.removeEntry(n, o),
        getFileHandle: async (n, o) => {
          const h = await dir.getFileHandle(n, o);
          return { createWritable: async () => {
            const w = await h.createWritable();
            return {
              write: (c) => {
                if (++writes === window.vvTestCancelAtWrite) document.getElementById("save-cancel").click();
                return w.write(c);
              },
              close: () => w.close(), abort: () => w.abort(),
            };
          } };
        },
      };
    };
  } else {
    delete window.showDirectoryPicker;
  }
  if (sink === "download" || sink === "blob") return;
  document.addEventListener("click", (e) => {
    const a = e.target.closest && e.target.closest("a[download]");
    if (!a || !a.href.startsWith("blob:")) return;
    e.preventDefault();
    const t = token();
    const entry = { token: t, name: a.download, how: "download", done: false };
    window.vvTestSaves.push(entry);
    (async () => {
      const blob = await (await fetch(a.href)).blob();
      let seq = 0;
      for (let at = 0; at < blob.size; at += 4 << 20) {
        await send(t, seq++, new Uint8Array(await blob.slice(at, at + (4 << 20)).arrayBuffer()));
      }
      if (blob.size === 0) await send(t, seq++, new Uint8Array(0));
      await send(t, "close", null);
      entry.done = true;
    })().catch((err) => { entry.error = String(err); });
  }, true);
}

// A fresh context and page on url. Requests that go anywhere but the page's
// own files are refused and counted (session.outside).
export async function openPage(browser, url, opts) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 1150 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message || String(e)));
  const outside = [];
  const origin = opts.origin;
  const work = opts.work;
  const sink = opts.sink || "file";
  // The streamed download needs the service worker, which the driver's
  // interception of requests would pass by: there nothing is intercepted.
  if (sink !== "download") {
    await page.setRequestInterception(true);
    page.on("request", (r) => {
      const u = r.url();
      if (/^(file|blob|data):/.test(u) || u.startsWith(origin + "/")) return r.continue();
      outside.push(u);
      return r.abort();
    });
  }
  let downloads = null;
  if ((sink === "download" || sink === "blob") && opts.kind === "chromium") {
    const dir = fs.mkdtempSync(path.join(work, "downloads-"));
    const cdp = await page.browser().target().createCDPSession();
    const done = [];
    cdp.on("Browser.downloadProgress", (e) => {
      if (e.state === "completed") done.push({ file: path.join(dir, e.guid), ok: true });
      if (e.state === "canceled") done.push({ file: null, ok: false });
    });
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allowAndName", downloadPath: dir,
                                                    browserContextId: context.id, eventsEnabled: true });
    downloads = { dir, done };
  } else if (sink === "download" || sink === "blob") {
    downloads = { dir: opts.downloads, done: null };
  }
  const saves = new Map(); // token -> { chunks, closed }
  if (!opts.upload) {
    await page.exposeFunction("vvTestPut", (token, seq, b64) => {
      if (!saves.has(token)) saves.set(token, { chunks: [], closed: false });
      const s = saves.get(token);
      if (b64 === null) s.closed = true;
      else s.chunks.push(Buffer.from(b64, "base64"));
      return true;
    });
  }
  await page.evaluateOnNewDocument(installCatch, !!opts.upload, sink);
  if (opts.init) await page.evaluateOnNewDocument(opts.init);
  if (opts.upload) url = url.replace(/index\.html$/, "upload.html");
  await page.goto(url);
  if (sink === "download") {
    // The first visit: the service worker takes the page over.
    const controlled = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) await new Promise((r) => setTimeout(r, 100));
      return !!navigator.serviceWorker.controller;
    });
    if (!controlled) throw new Error("the service worker did not take the page over");
  }
  if (opts.offline) await page.setOfflineMode(true);
  return {
    page, errors, outside: sink === "download" ? null : outside, saves, server: opts.server, work, sink, downloads,
    // A context that does not close in time is left to the browser's end.
    close: () => within(60000, "closing the page", context.close())
      .catch((e) => console.log(`note  ${e.message}; left open`)),
  };
}

export async function pickFiles(page, selector, files) {
  const input = await page.$(selector);
  await input.uploadFile(...files);
}

// Drops the files on the page as a drag from the desktop would.
export async function dropFiles(page, files) {
  const contents = files.map((f) => ({ name: path.basename(f), b64: fs.readFileSync(f).toString("base64") }));
  await page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const f of list) {
      const bin = atob(f.b64);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      dt.items.add(new File([bytes], f.name));
    }
    document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, contents);
}

export async function waitDone(page, timeout) {
  await page.waitForSelector("body[data-state=done], body[data-state=failed]", { timeout });
  return page.evaluate(() => ({
    state: document.body.getAttribute("data-state"),
    exit: Number(document.body.getAttribute("data-exit")),
    log: window.vvPageLog(),
  }));
}

export function pageClips(page) {
  return page.evaluate(() => window.vvPageClips());
}

// The bytes of a save the page made (by its token), once it is closed.
async function caught(session, token, timeout) {
  const t0 = Date.now();
  for (;;) {
    if (session.server) {
      const u = session.server.uploads.get(token);
      if (u && u.closed) return u.file;
    } else {
      const s = session.saves.get(token);
      if (s && s.closed) {
        const file = path.join(session.work, token + ".bin");
        fs.writeFileSync(file, Buffer.concat(s.chunks));
        session.saves.delete(token);
        return file;
      }
    }
    if (Date.now() - t0 > timeout) return null;
    await new Promise((ok) => setTimeout(ok, 50));
  }
}

async function lastSave(page, before) {
  await page.waitForFunction((n) => window.vvTestSaves.length > n, { timeout: 60000 }, before);
  return page.evaluate(() => window.vvTestSaves[window.vvTestSaves.length - 1]);
}

// The next thing the page saves after the before-th: { name, bytes }, or
// null when it never arrives whole.
export async function nextSave(page, session, before, timeout = 120000) {
  const save = await lastSave(page, before);
  const file = await caught(session, save.token, timeout);
  if (!file) return null;
  const bytes = fs.readFileSync(file);
  fs.rmSync(file, { force: true });
  return { name: save.name, bytes };
}

// Finds the clip by name, plays it and saves it with the player's link: the
// saved bytes, or null when the page could not give them.
export async function playAndSave(page, session, clip) {
  await page.evaluate((name) => {
    const f = document.getElementById("filter");
    f.value = name;
    f.dispatchEvent(new Event("input"));
    // The list is drawn again on the next frame.
    return new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  }, clip.name);
  const button = await page.waitForSelector(`#clips .row[data-id="${clip.id}"] button`, { timeout: 10000 });
  await button.click();
  const ready = await page.waitForSelector(`#player[data-ready="${clip.id}"]`, { timeout: 120000 }).then(() => true, () => false);
  if (!ready) return null;
  // The player reads the WAV: its length is the clip's.
  await page.waitForFunction(() => document.getElementById("audio").readyState >= 1, { timeout: 30000 }).catch(() => {});
  const before = await page.evaluate(() => window.vvTestSaves.length);
  await page.click("#save-one");
  const save = await lastSave(page, before);
  const file = await caught(session, save.token, 120000);
  await page.evaluate(() => {
    const f = document.getElementById("filter");
    f.value = "";
    f.dispatchEvent(new Event("input"));
  });
  if (!file || save.name !== clip.name) return null;
  const bytes = fs.readFileSync(file);
  fs.rmSync(file, { force: true });
  return bytes;
}

// A download the browser saved in its folder, once whole: the file, or null
// when it was cancelled or never came. Chromium tells when one is done;
// Firefox's is whole once its name stands without a .part beside it and
// its size holds.
async function downloaded(session, timeout) {
  const d = session.downloads;
  const t0 = Date.now();
  let last = -1, still = 0;
  while (Date.now() - t0 < timeout) {
    if (d.done) {
      if (d.done.length > 0) return d.done.shift().file;
    } else {
      const names = fs.readdirSync(d.dir);
      const whole = names.find((n) => !n.endsWith(".part") && !names.includes(n + ".part"));
      if (whole && !names.some((n) => n.endsWith(".part"))) {
        const size = fs.statSync(path.join(d.dir, whole)).size;
        still = size === last ? still + 1 : 0;
        last = size;
        if (still >= 4) {
          const file = path.join(session.work, "dl-" + Date.now() + ".zip");
          fs.renameSync(path.join(d.dir, whole), file);
          return file;
        }
      }
    }
    await new Promise((ok) => setTimeout(ok, 250));
  }
  return null;
}

// The WAVs of a folder the page saved into (the origin's private file
// system), by name, read back through the page.
async function folderFiles(page, session, dirName, timeout) {
  const listed = await page.evaluate(async (dirName) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(dirName);
    const out = [];
    let n = 0;
    for await (const [name, handle] of dir.entries()) {
      const file = await handle.getFile();
      const token = dirName + "f" + (n++);
      let seq = 0;
      for (let at = 0; at < file.size; at += 4 << 20) {
        await window.vvTestSend(token, seq++, new Uint8Array(await file.slice(at, at + (4 << 20)).arrayBuffer()));
      }
      if (file.size === 0) await window.vvTestSend(token, seq++, new Uint8Array(0));
      await window.vvTestSend(token, "close", null);
      out.push({ name, token });
    }
    await (await navigator.storage.getDirectory()).removeEntry(dirName, { recursive: true });
    return out;
  }, dirName);
  const wavs = {};
  for (const f of listed) {
    const file = await caught(session, f.token, timeout);
    if (!file) return null;
    wavs[f.name] = fs.readFileSync(file);
    fs.rmSync(file, { force: true });
  }
  return wavs;
}

// Saves all through the session's sink and waits for the page to say how it
// went: { saved: the count it says it saved, or "failed"; file: the ZIP (or
// wavs: a folder's files, by name); how: the sink }.
export async function saveAll(page, session, work, timeout) {
  if (session.sink === "folder") {
    const before = await page.evaluate(() => {
      document.body.removeAttribute("data-saved");
      return window.vvTestSaves.length;
    });
    await page.click("#save-folder");
    await page.waitForSelector("body[data-saved]", { timeout });
    const saved = await page.evaluate(() => document.body.getAttribute("data-saved"));
    const save = await lastSave(page, before);
    // What the folder holds, whether the save ended whole or not.
    const wavs = await folderFiles(page, session, save.token, timeout);
    return { saved, wavs, how: "folder" };
  }
  if (session.sink === "download" || session.sink === "blob") {
    await page.evaluate(() => document.body.removeAttribute("data-saved"));
    await page.click("#save-all");
    await page.waitForSelector("body[data-saved]", { timeout });
    const saved = await page.evaluate(() => document.body.getAttribute("data-saved"));
    const file = saved === "failed" ? null : await downloaded(session, timeout);
    return { saved, file, how: session.sink };
  }
  return saveZip(page, session, work, timeout);
}

// Clicks Save all as ZIP (the file picker's stand-in) and waits for the page
// to say how it went: { saved, file, how }.
export async function saveZip(page, session, work, timeout) {
  const before = await page.evaluate(() => {
    document.body.removeAttribute("data-saved");
    return window.vvTestSaves.length;
  });
  await page.click("#save-all");
  await page.waitForSelector("body[data-saved]", { timeout });
  const saved = await page.evaluate(() => document.body.getAttribute("data-saved"));
  const count = await page.evaluate(() => window.vvTestSaves.length);
  if (count <= before) return { saved, file: null, how: "nothing" };
  const save = await page.evaluate(() => window.vvTestSaves[window.vvTestSaves.length - 1]);
  const file = saved === "failed" ? null : await caught(session, save.token, timeout);
  return { saved, file, how: save.how };
}
