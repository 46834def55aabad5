// End-to-end tests of the web page, headless, in the system's Chromium or
// Firefox: the page, served from a loopback HTTP server and opened from disk,
// runs over the sample disc as an ISO, as a BIN/CUE pair, as an Alcohol pair
// and as the folder's files, over a damaged image and over a file that is no
// image; its log must be the console program's output on the same input,
// line for line, a clip played and saved must be the console's WAV, and the
// saved ZIP must hold the console's WAV files byte for byte. Every run of the
// sample disc has the network blocked. With --big, the same over a disc of
// 25,600 clips and a 600 MiB image, a voice file of 2 GiB - 1 byte, a pass
// cancelled, a pick while a ZIP is being saved and a save cancelled. Besides, the page in
// Japanese and in English as the browser's language asks, and its switch;
// each reason nothing could be read, on the page; names past ASCII and one
// that Windows cannot hold; the lengths and waveforms the list shows; the
// list by keyboard.
//
//   node tests/web/page_test.mjs NATIVE_BUILD SITE [--browser chromium|firefox]
//        [--big] [--only TEXT] [--screenshot DIR]
//
// --only runs just the cases whose names hold TEXT (a pick during a save is
// run with --big unless --only is given).
// NATIVE_BUILD holds velmora-voice, make-sample-disc and make-raw-image;
// SITE is the page's site folder. The browser is the system's (CHROMIUM or
// chromium on PATH; FIREFOX or firefox-esr on PATH), driven by puppeteer-core
// over the DevTools protocol or WebDriver BiDi; nothing is downloaded.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import vm from "node:vm";

import {
  makeSampleFixtures, makeClipsDisc, makeBigImage, makePiecesDisc, native, blocks, sameWavs, readZip, crc32,
  launch, serve, openPage, pickFiles, dropFiles, waitDone, pageClips, playAndSave, saveZip, saveAll, nextSave,
} from "./page_harness.mjs";

const argv = process.argv.slice(2);
const flag = (name) => argv.includes(name);
const option = (name, dflt) => (argv.indexOf(name) >= 0 ? argv[argv.indexOf(name) + 1] : dflt);
const [nativeArg, siteDir] = argv;
if (!nativeArg || !siteDir) {
  console.error("usage: page_test.mjs NATIVE_BUILD SITE [--browser chromium|firefox] [--big] [--screenshot DIR]");
  process.exit(2);
}
const nativeDir = path.resolve(nativeArg);
const site = path.resolve(siteDir);
const kind = option("--browser", "chromium");
const shots = option("--screenshot", "");
const work = fs.mkdtempSync(path.join(fs.realpathSync("/tmp"), "vv-page-"));
let failures = 0;

function check(ok, what, detail) {
  console.log((ok ? "ok    " : "FAIL  ") + `[${kind}] ` + what + (ok || detail === undefined ? "" : "\n      " + String(detail).slice(0, 800)));
  if (!ok) failures++;
}

const fx = makeSampleFixtures(nativeDir, work);
// The page's texts as the tables give them, to look for on the page.
const tables = {};
{
  const held = { vvLang: {} };
  vm.runInNewContext(fs.readFileSync(path.join(site, "lang.js"), "utf8"), { self: held });
  Object.assign(tables, held.vvLang);
}
const downloads = fs.mkdtempSync(path.join(work, "downloads-"));
const browser = await launch(kind, "en-US,en", { downloads });
const server = await serve(site, work);
const origin = server.origin;
const fileUrl = pathToFileURL(path.join(site, "index.html")).href;

// Firefox's automation cannot pick a folder: there the folder's files are
// picked instead, which the page takes as the same drive.
const folderPick = kind === "firefox" ? "#pick" : "#pick-folder";
const folderFiles = (dir) => (kind === "firefox" ? fs.readdirSync(dir).map((f) => path.join(dir, f)) : [dir]);

// Names as the disc holds them: a Joliet tree's name with a character past
// ASCII, and the same name in a picked folder.
const wide = path.join(work, "wide");
fs.mkdirSync(wide);
fs.copyFileSync(path.join(fx.disc, "INTER01.SND"), path.join(wide, "INTERソ.SND"));
fs.copyFileSync(path.join(fx.disc, "LAST.SND"), path.join(wide, "LAST.SND"));
const jolietIso = path.join(work, "joliet.iso");
execFileSync("genisoimage", ["-quiet", "-J", "-input-charset", "utf-8", "-V", "VOICES", "-o", jolietIso, wide]);
const wideLog = ["done > INTERソ_01.WAV\n", "Success > INTERソ\n"];
// A primary tree's name in Shift-JIS, no Joliet tree beside it: ソ is 83 5C,
// its second byte a backslash, which must stay part of the character (the
// Windows program reads the name under code page 932) in the list, the ZIP
// and the write. Written by genisoimage under a placeholder of the same
// length, then set to its bytes in the directory record.
const sjisIso = path.join(work, "sjis.iso");
{
  const dir = path.join(work, "sjis");
  fs.mkdirSync(dir);
  fs.copyFileSync(path.join(fx.disc, "INTER01.SND"), path.join(dir, "INTERQQ.SND"));
  fs.copyFileSync(path.join(fx.disc, "LAST.SND"), path.join(dir, "LAST.SND"));
  execFileSync("genisoimage", ["-quiet", "-V", "VOICES", "-o", sjisIso, dir]);
  const image = fs.readFileSync(sjisIso);
  const at = image.indexOf("INTERQQ.SND;1");
  if (at < 0 || image.indexOf("INTERQQ.SND", at + 1) >= 0) throw new Error("the placeholder name is not in the image once");
  Buffer.from([0x83, 0x5c]).copy(image, at + 5);
  fs.writeFileSync(sjisIso, image);
}
const sjisLog = ["done > INTERソ_01.WAV\n", "Success > INTERソ\n"];
// A name that Windows cannot hold beside one it can: the first fails as
// the Windows program's write of it does, and nothing of it is saved.
const slashed = path.join(work, "slashed");
const slashedHeld = path.join(work, "slashed-held");
fs.mkdirSync(slashed);
fs.mkdirSync(slashedHeld);
fs.copyFileSync(path.join(fx.disc, "INTER01.SND"), path.join(slashed, "INTER\\X.SND"));
fs.copyFileSync(path.join(fx.disc, "INTER02.SND"), path.join(slashed, "INTER02.SND"));
fs.copyFileSync(path.join(fx.disc, "INTER02.SND"), path.join(slashedHeld, "INTER02.SND"));

// A CHD that Debian's chdman makes of a rip (a cue sheet or an ISO); the
// console's run on the same file is what the page must give.
function chdOf(rip, codec) {
  const out = path.join(work, path.basename(rip).replace(/\.[^.]+$/, "") + "." + codec.replaceAll(",", "-") + ".chd");
  execFileSync("chdman", ["createcd", "-f", "-c", codec, "-i", rip, "-o", out], { stdio: "ignore" });
  return out;
}
// The sample disc's sheet names its data file in capitals, which chdman on
// Linux would not find: its CHD is made through a sheet of the file's own name.
const chdCue = path.join(work, "chd-sample.cue");
fs.writeFileSync(chdCue, fs.readFileSync(fx.cue, "latin1").replace("VOICES.BIN", path.basename(fx.bin)), "latin1");
const sampleChd = chdOf(chdCue, "cdlz,cdzl,cdfl");
// A voice that ends at its file's last byte: the sample disc with LAST.SND
// cut just after its last voice.
const eofDisc = path.join(work, "eof");
{
  const manifest = path.join(work, "eof.manifest");
  execFileSync(path.join(nativeDir, "make-sample-disc"), [eofDisc, "--manifest", manifest], { stdio: "ignore" });
  const last = fs.readFileSync(manifest, "utf8").trim().split("\n").map((l) => l.split("\t"))
    .filter((f) => f[0] === "LAST.SND").map((f) => Number(f[1]) + Number(f[2]));
  fs.truncateSync(path.join(eofDisc, "LAST.SND"), Math.max(...last));
}

const cases = [
  { what: "the ISO", pick: "#pick", files: [fx.iso], drive: fx.iso, ordered: true },
  { what: "the BIN/CUE pair as a CHD (cdlz, cdzl and cdfl hunks)", pick: "#pick", files: [sampleChd], drive: sampleChd, ordered: true },
  { what: "the BIN/CUE pair", pick: "#pick", files: [fx.cue, fx.bin], drive: fx.cue, ordered: true },
  { what: "the Alcohol .mds with its .mdf", pick: "#pick", files: [fx.mdf, fx.mds], drive: fx.mds, ordered: true },
  { what: "the folder with a 2 GiB voice file", pick: folderPick, files: folderFiles(fx.bigDisc), drive: fx.bigDisc, ordered: false,
    readAtMost: 2 ** 31 - 1 },
  { what: "the folder's .SND files", pick: "#pick", files: fs.readdirSync(fx.disc).map((f) => path.join(fx.disc, f)), drive: fx.disc, ordered: false },
  { what: "the BIN/CUE pair dropped on the page", pick: "drop", files: [fx.cue, fx.bin], drive: fx.cue, ordered: true },
  { what: "a damaged ISO", pick: "#pick", files: [fx.damaged], drive: fx.damaged, ordered: true },
  { what: "a file that is no image", pick: "#pick", files: [fx.junk], drive: fx.junk, ordered: true, failed: true },
  { what: "a Joliet ISO with a name past ASCII", pick: "#pick", files: [jolietIso], drive: jolietIso, ordered: true, logHas: wideLog },
  { what: "an ISO with a Shift-JIS name and no Joliet", pick: "#pick", files: [sjisIso], drive: sjisIso, ordered: true, logHas: sjisLog },
  { what: "a folder with a name past ASCII", pick: folderPick, files: folderFiles(wide), drive: wide, ordered: false, logHas: wideLog },
  { what: "a voice ending at its file's last byte", pick: "#pick", files: fs.readdirSync(eofDisc).map((f) => path.join(eofDisc, f)),
    drive: eofDisc, ordered: false, play: "LAST_02.WAV" },
];

// What the list shows of a WAV, taken from the console's file: its length
// in seconds, and its waveform as 160 columns of the lowest then the highest
// sample (16-bit mono; counted from 0, so silence is 0), in 128ths of full
// scale.
function shownOf(wav) {
  const channels = wav.readUInt16LE(22), rate = wav.readUInt32LE(24), bits = wav.readUInt16LE(34);
  const data = wav.readUInt32LE(40);
  const secs = data / (rate * channels * (bits / 8));
  const lo = new Array(160).fill(0), hi = new Array(160).fill(0);
  const frames = bits === 16 && channels === 1 ? Math.floor(data / 2) : 0;
  for (let n = 0; n < frames; n++) {
    const v = wav.readInt16LE(44 + 2 * n), col = Math.floor((n * 160) / frames);
    if (v < lo[col]) lo[col] = v;
    if (v > hi[col]) hi[col] = v;
  }
  return { secs, wave: lo.concat(hi).map((v) => v >> 8) };
}

// A length as the list writes it: m:ss.cc, to the hundredth.
function minutes(secs) {
  const cs = Math.round(secs * 100);
  const two = (v) => String(v).padStart(2, "0");
  return `${Math.floor(cs / 6000)}:${two(Math.floor(cs / 100) % 60)}.${two(cs % 100)}`;
}

// The counts a finished pass ends with, from the console's log: its result
// lines, its failures, its WAVs.
function summaryOf(want) {
  return { files: (want.log.match(/^(Success|Failure) > /gm) || []).length,
           failed: (want.log.match(/^Failure > /gm) || []).length, clips: Object.keys(want.wavs).length };
}

// The lines the log has drawn, in its order: [line number, text]. The log
// draws only the lines near its scroll; at a pass's end it stands at its end.
async function drawnLog(page) {
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  return page.$$eval("#log .line", (l) => l.map((e) => [Number(e.getAttribute("data-n")), e.textContent]).sort((a, b) => a[0] - b[0]));
}

// Whether the drawn lines are the last lines of log, its last one among them.
function drawsTail(drawn, log) {
  const lines = log.split("\n").slice(0, -1);
  return drawn.length > 0 && drawn[drawn.length - 1][0] === lines.length - 1 &&
         drawn.every(([n, t], i) => t === lines[n] && (i === 0 || n === drawn[i - 1][0] + 1));
}

// One run of the page over a case: the log and the clips against the
// console's, what the list shows of them against the console's WAVs, the
// summary, a sample of clips played and saved, then the ZIP.
const onlyCase = option("--only", "");

async function runCase(where, url, c, opts = {}) {
  if (onlyCase && !`${where}, ${c.what}`.includes(onlyCase)) return;
  const want = c.want || native(nativeDir, work, c.drive);
  const name = `${where}, ${c.what}`;
  const session = await openPage(browser, url, { origin, work, server: opts.upload ? server : null,
                                                offline: where === "served" && !opts.upload, upload: opts.upload });
  const { page } = session;
  try {
    if (c.pick === "drop") await dropFiles(page, c.files);
    else await pickFiles(page, c.pick, c.files);
    const got = await waitDone(page, opts.timeout || 120000);
    check(got.state === (c.failed ? "failed" : "done"), `${name}: data-state ${got.state}`);
    check(got.exit === (want.status === 0 ? 0 : 255) && (want.status === 0 || want.status === 255),
          `${name}: exit ${got.exit} as the console's ${want.status}`);
    const sameLog = c.ordered ? got.log === want.log : JSON.stringify(blocks(got.log)) === JSON.stringify(blocks(want.log));
    check(sameLog && want.log.length > 0, `${name}: the log is the console's output`);
    if (!sameLog || process.env.VV_SHOW_LOGS) console.log("--- page\n" + got.log.slice(0, 4000) + "--- console\n" + want.log.slice(0, 4000));
    const drawn = await drawnLog(page);
    check(drawsTail(drawn, got.log), `${name}: the log draws its last lines, in order, its last line among them`,
          JSON.stringify(drawn.slice(-3)));
    const clips = await pageClips(page);
    const names = clips.map((x) => x.name).sort();
    check(JSON.stringify(names) === JSON.stringify(Object.keys(want.wavs).sort()),
          `${name}: one clip entry per WAV (${clips.length})`);
    // The index's sizes and CRCs are the console's files': what the page
    // will make again and check against.
    const wrong = clips.filter((x) => !want.wavs[x.name] || want.wavs[x.name].length !== x.size ||
                                     crc32(want.wavs[x.name]) !== x.crc);
    check(wrong.length === 0, `${name}: every clip's size and CRC-32 are the console's WAV's (${wrong.length} differ)`);
    if (c.logHas) {
      const missing = c.logHas.filter((t) => !got.log.includes(t));
      check(missing.length === 0, `${name}: the log shows ${JSON.stringify(c.logHas)}`, missing);
    }
    // What the list shows: each clip's length and waveform, and the length
    // on the rows drawn, as the console's WAV gives them.
    const looked = (opts.sample ? opts.sample(clips) : clips).map((x) => x.id);
    const shown = await page.evaluate((ids) => {
      const want = new Set(ids);
      return window.vvPageClips(true).filter((x) => want.has(x.id));
    }, looked);
    const off = shown.filter((x) => {
      const w = want.wavs[x.name] && shownOf(want.wavs[x.name]);
      return !w || Math.abs(w.secs - x.secs) > 1e-9 || JSON.stringify(w.wave) !== JSON.stringify(x.wave);
    });
    check(shown.length === looked.length && off.length === 0,
          `${name}: each clip's length and waveform are the console's WAV's (${shown.length} looked at, ${off.length} differ)`,
          off.slice(0, 2).map((x) => JSON.stringify({ name: x.name, secs: x.secs, wave: x.wave && x.wave.slice(0, 8) })).join("\n"));
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    const rowTexts = await page.$$eval("#clips .row[data-id]", (l) => l.map((r) => [r.getAttribute("data-name"), r.querySelector(".len").textContent]));
    const offRows = rowTexts.filter(([n, t]) => !want.wavs[n] || t !== minutes(shownOf(want.wavs[n]).secs));
    check((clips.length === 0 || rowTexts.length > 0) && offRows.length === 0,
          `${name}: the rows drawn show the console's WAVs' lengths (${rowTexts.length}, ${offRows.length} differ)`, JSON.stringify(offRows.slice(0, 3)));
    if (got.state === "done") {
      const summary = JSON.parse(await page.evaluate(() => document.body.getAttribute("data-summary")) || "{}");
      const counts = summaryOf(want);
      const picked = c.files.reduce((n, f) => n + (fs.statSync(f).isFile() ? fs.statSync(f).size : 0), 0);
      check(summary.files === counts.files && summary.failed === counts.failed && summary.clips === counts.clips &&
            summary.read > 0 && summary.read <= (c.readAtMost || picked || Infinity),
            `${name}: the summary counts ${counts.files} voice files, ${counts.failed} failed, ${counts.clips} clips and no more bytes than were read`,
            JSON.stringify(summary));
    }
    const domRows = await page.$$eval("#clips .row", (l) => l.length);
    check(domRows <= 60, `${name}: the list holds only the rows near the screen (${domRows})`);
    if (clips.length > 0) {
      const sample = opts.sample ? opts.sample(clips) : c.play ? clips.filter((x) => x.name === c.play) : [clips[0]];
      for (const clip of sample) {
        const bytes = await playAndSave(page, session, clip);
        check(bytes !== null && want.wavs[clip.name] && bytes.equals(want.wavs[clip.name]),
              `${name}: ${clip.name} played and saved is the console's file`);
      }
      const zip = await saveZip(page, session, work, opts.timeout || 120000);
      check(zip.saved === String(clips.length), `${name}: Save all says it saved ${zip.saved} of ${clips.length}`);
      const wavs = zip.file ? readZip(zip.file, work) : {};
      check(sameWavs(wavs, want.wavs), `${name}: the ZIP holds the console's WAV files byte for byte (${zip.how})`);
      if (zip.file) fs.rmSync(zip.file, { force: true });
    }
    if (session.outside) {
      check(session.outside.length === 0, `${name}: no request left the page (${session.outside.join(" ")})`);
    }
    check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
    if (shots && where === "file://" && c.what === "the ISO") {
      fs.mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: path.join(shots, `${kind}-desktop.png`), fullPage: true });
      await page.setViewport({ width: 390, height: 844 });
      await page.screenshot({ path: path.join(shots, `${kind}-phone.png`), fullPage: true });
    }
  } finally {
    await session.close();
  }
}

// Save all through each way of saving this browser offers: a file picked
// and a folder picked (Chromium), the download the service worker streams
// (served) and a Blob downloaded (from disk, where there is no service
// worker). Each ZIP must pass the three readers and hold the console's WAVs;
// a folder must hold them as its files.
const sinks = kind === "chromium"
  ? [["file", "served"], ["folder", "served"], ["download", "served"], ["blob", "file://"]]
  : [["download", "served"], ["blob", "file://"]];

async function saveCase(what, disc, sink, where, opts = {}) {
  const name = `saved through ${sink === "file" ? "a picked file" : sink === "folder" ? "a picked folder" : sink === "download" ? "the streamed download" : "a Blob"} (${where}), ${what}`;
  if (onlyCase && !name.includes(onlyCase)) return;
  const want = opts.want || native(nativeDir, work, disc);
  const url = where === "served" ? origin + "/index.html" : fileUrl;
  const upload = sink === "folder" && opts.upload;
  const session = await openPage(browser, url, { origin, work, kind, sink, downloads, upload, server: upload ? server : null });
  const { page } = session;
  try {
    await pickFiles(page, "#pick", [disc]);
    const got = await waitDone(page, opts.timeout || 120000);
    check(got.state === "done" && got.log === want.log, `${name}: the pass is the console's`);
    const t0 = Date.now();
    const saved = await saveAll(page, session, work, opts.timeout || 120000);
    const secs = ((Date.now() - t0) / 1000).toFixed(1);
    const said = await page.$eval("#save-status", (e) => e.textContent);
    check(saved.saved === String(Object.keys(want.wavs).length), `${name}: the page says it saved every clip (${saved.saved}; ${secs} s)`, said);
    const wavs = saved.wavs || (saved.file ? readZip(saved.file, work) : {});
    check(sameWavs(wavs, want.wavs), `${name}: ${sink === "folder" ? "the folder holds" : "the ZIP passes unzip, 7z and bsdtar and holds"} the console's WAV files byte for byte`);
    if (saved.file) fs.rmSync(saved.file, { force: true });
    check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

// A pick that nothing can be read from: the console's lines in the log,
// and on the page, where the status is, why, in the page's language.
function alone(file, dirName) {
  const dir = path.join(work, dirName);
  fs.mkdirSync(dir, { recursive: true });
  const to = path.join(dir, path.basename(file));
  fs.copyFileSync(file, to);
  return to;
}
const cueAlone = alone(fx.cue, "cue-alone");
const mdsAlone = alone(fx.mds, "mds-alone");
const emptyDir = path.join(work, "empty");
fs.mkdirSync(emptyDir);
const noSndDir = path.join(work, "nosnd");
fs.mkdirSync(noSndDir);
fs.writeFileSync(path.join(noSndDir, "readme.txt"), "not a voice file\n");
fs.writeFileSync(path.join(noSndDir, "notes.txt"), "nor this, which is longer\n");
const en = tables.en, ja = tables.ja;
const refusals = [
  { what: "a cue sheet without its data file", files: [cueAlone], drive: cueAlone, why: 3,
    says: [en["reason.missingData"].replace("{path}", "voices.cue").replace("{kind}", en["kind.cue"])
      .replaceAll("{file}", "VOICES.BIN").replace("{sheet}", en["sheet.cue"])] },
  { what: "an Alcohol .mds without its .mdf", files: [mdsAlone], drive: mdsAlone, why: 3,
    says: ["voices.mds", "voices.mdf", en["sheet.mds"]] },
  { what: "a file that is no image", files: [fx.junk], drive: fx.junk, why: 1,
    says: [en["reason.notImage"].replace("{path}", "junk.iso")] },
  { what: "files none of which is a voice file or an image", files: fs.readdirSync(noSndDir).map((f) => path.join(noSndDir, f)),
    drive: path.join(noSndDir, "notes.txt"), why: 1, says: [en["reason.noSndPicked"]] },
];
// Only Chromium's automation picks a folder.
if (kind === "chromium") {
  refusals.push({ what: "an empty folder", pick: "#pick-folder", files: [emptyDir], drive: emptyDir, why: 10,
                  says: [en["reason.emptyFolder"]] });
  refusals.push({ what: "a folder without a voice file", pick: "#pick-folder", files: [noSndDir], drive: noSndDir, why: 10,
                  says: [en["reason.noSnd"].replace("{folder}", "nosnd")] });
}

async function runRefusal(browserOf, c, lang) {
  if (onlyCase && !`refused, ${c.what}`.includes(onlyCase)) return;
  const name = `refused (${lang}), ${c.what}`;
  const want = native(nativeDir, work, c.drive);
  const session = await openPage(browserOf, origin + "/index.html", { origin, work });
  const { page } = session;
  try {
    await pickFiles(page, c.pick || "#pick", c.files);
    const got = await waitDone(page, 60000);
    const status = await page.$eval("#status", (e) => e.textContent);
    const why = await page.evaluate(() => document.body.getAttribute("data-reason"));
    check(got.state === "failed" && got.exit === 255 && want.status === 255, `${name}: the pass fails as the console's (${got.state}, ${got.exit})`);
    check(got.log === want.log && want.log.includes("ファイルが存在しません。"), `${name}: the log is the console's output`,
          JSON.stringify(got.log) + " / " + JSON.stringify(want.log));
    check(why === String(c.why), `${name}: the core's reason reaches the page (${why})`);
    const drawn = await drawnLog(page);
    check(drawsTail(drawn, got.log) && drawn[0][0] === 0, `${name}: the log draws every line of it`, JSON.stringify(drawn));
    const says = lang === "ja" ? c.saysJa : c.says;
    check(says.every((t) => status.includes(t)), `${name}: the status says why`, status + "\n      wanted " + JSON.stringify(says));
    check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

const frames = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));

// What the page says in words, and in which language.
function wording(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang, choice: document.getElementById("lang").value,
    pick: document.querySelector("[data-i18n=pickFiles]").textContent, status: document.getElementById("status").textContent,
    meanings: document.querySelectorAll("#log span[data-meaning]").length,
    lengths: [...document.querySelectorAll("#clips .row[data-id] .len")].map((e) => e.textContent),
  }));
}

// The browser's language chooses the page's: Japanese with the console's
// lines as they are, English with each line's meaning beside it; the switch
// on the page holds across a reload.
async function languages() {
  const want = native(nativeDir, work, fx.iso);
  const counts = summaryOf(want);
  const jaBrowser = await launch(kind, "ja");
  try {
    const session = await openPage(jaBrowser, origin + "/index.html", { origin, work });
    const { page } = session;
    try {
      let w = await wording(page);
      check(w.lang === "ja" && w.choice === "ja" && w.pick === ja.pickFiles && w.status === ja.nothing,
            "language ja: the page is in Japanese", JSON.stringify(w));
      await pickFiles(page, "#pick", [fx.iso]);
      const got = await waitDone(page, 60000);
      await frames(page);
      w = await wording(page);
      check(got.log === want.log && w.meanings === 0, "language ja: the console's lines stand as they are, without meanings",
            JSON.stringify(w));
      check(w.status.startsWith(ja.summaryAllRead.replace("{files}", counts.files).split("{clips}")[0]) && w.status.endsWith(ja.finished),
            "language ja: the summary is in Japanese", w.status);
      check(w.lengths.length > 0 && w.lengths.every((t) => /^\d+:\d\d\.\d\d$/.test(t)), "language ja: the lengths are m:ss.cc", JSON.stringify(w.lengths.slice(0, 3)));
      await page.select("#lang", "en");
      await frames(page);
      w = await wording(page);
      check(w.lang === "en" && w.pick === en.pickFiles && w.status.startsWith(`${counts.files} voice files`) && w.meanings > 0 &&
            w.lengths.every((t) => /^\d+:\d\d\.\d\d$/.test(t)), "language ja, switched to English: the page is worded again in English", JSON.stringify(w));
      await page.reload();
      w = await wording(page);
      check(w.lang === "en" && w.choice === "en" && w.pick === en.pickFiles && w.status === en.nothing,
            "language ja, switched to English: the switch holds across a reload", JSON.stringify(w));
      await page.select("#lang", "ja");
      check(session.errors.length === 0, `language ja: no script error ${session.errors.join("; ")}`);
    } finally {
      await session.close();
    }
    await runRefusal(jaBrowser, { ...refusals[0], saysJa: ["voices.cue", "VOICES.BIN", ja["kind.cue"], ja["sheet.cue"]] }, "ja");
    // Opened from a file, the line that says it works offline is worded
    // once the language is chosen, not before.
    const fromFile = await openPage(jaBrowser, fileUrl, { origin, work });
    try {
      const said = await fromFile.page.$eval("#offline", (el) => el.textContent);
      check(said === ja.offlineFile, "language ja, from file://: the offline line is in Japanese", said);
    } finally {
      await fromFile.close();
    }
  } finally {
    await jaBrowser.close();
  }
  const session = await openPage(browser, origin + "/index.html", { origin, work });
  try {
    const { page } = session;
    let w = await wording(page);
    check(w.lang === "en" && w.choice === "en" && w.pick === en.pickFiles && w.status === en.nothing,
          "language en: the page is in English", JSON.stringify(w));
    await pickFiles(page, "#pick", [fx.iso]);
    const got = await waitDone(page, 60000);
    await frames(page);
    w = await wording(page);
    check(got.log === want.log && w.meanings > 0, "language en: the console's lines have their meanings beside them", JSON.stringify(w));
  } finally {
    await session.close();
  }
}

// The filter finds clips by any part of their names, case ignored, spaces
// around it too: the rows drawn are the clips whose names hold it.
async function filtering() {
  const want = native(nativeDir, work, fx.iso);
  const all = Object.keys(want.wavs);
  const session = await openPage(browser, origin + "/index.html", { origin, work });
  const { page } = session;
  try {
    await pickFiles(page, "#pick", [fx.iso]);
    await waitDone(page, 60000);
    for (const text of ["inter01", "INTER01", "  Inter03_0 ", "_02", "last", "LAST_02.WAV", "nothing here"]) {
      const drawn = await page.evaluate(async (text) => {
        const f = document.getElementById("filter");
        f.value = text;
        f.dispatchEvent(new Event("input"));
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        return [...document.querySelectorAll("#clips .row[data-id]")].map((r) => r.getAttribute("data-name")).sort();
      }, text);
      const wanted = all.filter((n) => n.toLowerCase().includes(text.trim().toLowerCase())).sort();
      check(JSON.stringify(drawn) === JSON.stringify(wanted), `the filter "${text}": the rows are the clips whose names hold it, case ignored (${wanted.length})`,
            JSON.stringify(drawn));
    }
    check(session.errors.length === 0, `the filter: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

// A picked file that changes after the pass: a clip of it cannot be made
// again (only that clip: the others of its file or of others still are),
// and is shown failed (its row marked, drawn again with the mark),
// never played or saved as the clip; Save all leaves it out and says so.
// Its bytes changed with its time kept (so the browser reads it without
// complaint: only the check of the clip's CRC-32 tells), or the file gone.
async function changedFiles() {
  const changes = [
    { what: "its bytes changed, its time kept", file: "INTER01.SND", clip: "INTER01_01.WAV", lost: ["INTER01_01.WAV"],
      change: (f, voiceAt) => {
        const keep = f + ".time";
        fs.copyFileSync(f, keep);
        execFileSync("touch", ["-r", f, keep]);
        const fd = fs.openSync(f, "r+");
        fs.writeSync(fd, Buffer.alloc(64, 0x11), 0, 64, voiceAt + 100);
        fs.closeSync(fd);
        execFileSync("touch", ["-r", keep, f]);
        fs.rmSync(keep);
      } },
    { what: "it is gone", file: "INTER02.SND", clip: "INTER02_01.WAV", lost: ["INTER02_01.WAV", "INTER02_02.WAV", "INTER02_03.WAV"],
      change: (f) => fs.rmSync(f) },
  ];
  for (const ch of changes) {
    const name = `a picked file changed after the pass (${ch.what})`;
    if (onlyCase && !name.includes(onlyCase)) continue;
    const dir = path.join(work, "changed-" + ch.file);
    const manifest = dir + ".manifest";
    execFileSync(path.join(nativeDir, "make-sample-disc"), [dir, "--manifest", manifest], { stdio: "ignore" });
    const voiceAt = Number(fs.readFileSync(manifest, "utf8").split("\n").find((l) => l.startsWith(ch.file)).split("\t")[1]);
    const want = native(nativeDir, work, dir);
    const session = await openPage(browser, origin + "/index.html", { origin, work });
    const { page } = session;
    try {
      await pickFiles(page, "#pick", fs.readdirSync(dir).map((f) => path.join(dir, f)));
      await waitDone(page, 60000);
      ch.change(path.join(dir, ch.file), voiceAt);
      const clips = await pageClips(page);
      const clip = clips.find((x) => x.name === ch.clip);
      await (await page.waitForSelector(`#clips .row[data-id="${clip.id}"] button`, { timeout: 10000 })).click();
      await page.waitForFunction((name) => document.getElementById("now-name").textContent.includes(name) &&
        document.getElementById("now-name").textContent !== name, { timeout: 30000 }, ch.clip).catch(() => {});
      await frames(page);
      const row = await page.evaluate((id) => {
        const r = document.querySelector(`#clips .row[data-id="${id}"]`);
        return { failed: !!(r && r.querySelector(".failed")), ready: document.getElementById("player").getAttribute("data-ready"),
                 said: document.getElementById("now-name").textContent };
      }, clip.id);
      check(row.failed && row.ready !== String(clip.id) && row.said === en.clipFailed.replace("{name}", ch.clip),
            `${name}: the clip is not played, and its row is drawn again marked failed`, JSON.stringify(row));
      const zip = await saveZip(page, session, work, 120000);
      const others = Object.fromEntries(Object.entries(want.wavs).filter(([n]) => !ch.lost.includes(n)));
      const said = await page.$eval("#save-status", (e) => e.textContent);
      const saved = zip.file ? readZip(zip.file, work) : {};
      check(sameWavs(saved, others) && zip.saved === String(Object.keys(others).length) && said.includes(en.savedFailed.split("{failed}")[1]),
            `${name}: Save all leaves out the clips it held that changed, saves the others, and says so`, JSON.stringify({ saved: zip.saved, names: Object.keys(saved), said }));
      // The clips found failed by the save, not played: their rows too are
      // drawn again with the mark.
      await frames(page);
      const marked = await page.evaluate((lost) => lost.map((n) => {
        const r = document.querySelector(`#clips .row[data-name="${n}"]`);
        return r ? !!r.querySelector(".failed") : null;
      }), ch.lost);
      check(marked.every((m) => m === true), `${name}: every clip left out is marked failed in the list`, JSON.stringify([ch.lost, marked]));
      check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
    } finally {
      await session.close();
    }
  }
}

// The page's workers, watched: each one made, which ran a pass, and whether
// it was ended. Put into the page before its scripts.
function watchWorkers() {
  const Made = window.Worker;
  window.vvTestWorkers = [];
  window.Worker = class extends Made {
    constructor(...args) {
      super(...args);
      this.vvTest = { ran: false, ended: false };
      window.vvTestWorkers.push(this.vvTest);
    }
    postMessage(m, t) {
      if (m && m.type === "run") this.vvTest.ran = true;
      return super.postMessage(m, t);
    }
    terminate() {
      this.vvTest.ended = true;
      return super.terminate();
    }
  };
}

// Cancel, and a new pick while a pass runs, end the pass's worker at once:
// it reads no further. (The page may start a worker ahead, for the next
// pick: only a worker that was given a pass counts.)
async function workersStopped() {
  const name = "a pass's worker";
  const longIso = makeBigImage(nativeDir, work, 200);
  const want = native(nativeDir, work, fx.iso);
  const session = await openPage(browser, origin + "/index.html", { origin, work, init: watchWorkers });
  const { page } = session;
  // Until a worker has a pass under way.
  const underWay = () => page.evaluate(async () => {
    for (let i = 0; i < 2000 && !window.vvTestWorkers.some((w) => w.ran && !w.ended); i++) await new Promise((ok) => setTimeout(ok, 5));
    return document.body.dataset.state;
  });
  try {
    await pickFiles(page, "#pick", [longIso]);
    await underWay();
    const cancel = await page.evaluate(() => {
      const state = document.body.dataset.state;
      document.getElementById("run-cancel").click();
      return { state, after: document.body.dataset.state, ran: window.vvTestWorkers.filter((w) => w.ran) };
    });
    check(cancel.state === "running" && cancel.after === "cancelled" && cancel.ran.length === 1 && cancel.ran[0].ended,
          `${name}: Cancel ends it`, JSON.stringify(cancel));
    // Another file: the same one picked again is no new pick.
    const longAgain = longIso.replace(/\.iso$/, "-again.iso");
    fs.copyFileSync(longIso, longAgain);
    await pickFiles(page, "#pick", [longAgain]);
    const state = await underWay();
    await pickFiles(page, "#pick", [fx.iso]);
    const got = await waitDone(page, 60000);
    const ran = await page.evaluate(() => window.vvTestWorkers.filter((w) => w.ran));
    check(state === "running" && ran.length === 3 && ran[1].ended && got.log === want.log,
          `${name}: a new pick while it runs ends it, and the new pick's pass is the console's`, JSON.stringify({ state, ran }));
    check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

// The log taken away: Save gives a text file of every line, UTF-8 with a
// line break after each; Copy puts the same on the clipboard; Ctrl+A inside
// the log selects the log, not the page, and a copy of it gives every line,
// though only some are drawn; a selection of a few drawn lines copies as
// those lines. The long log (a disc of many clips, with --big) has far more
// lines than are drawn.
async function logTakeAway(disc, what) {
  const name = `the log taken away (${what})`;
  const want = native(nativeDir, work, disc);
  const session = await openPage(browser, origin + "/index.html", { origin, work });
  const { page } = session;
  try {
    if (kind === "chromium") await page.browserContext().overridePermissions(origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    await pickFiles(page, "#pick", [disc]);
    const got = await waitDone(page, 600000);
    check(got.log === want.log, `${name}: the pass is the console's`);
    const before = await page.evaluate(() => window.vvTestSaves.length);
    await page.click(".log-tools button[data-i18n=saveLog]");
    const saved = await nextSave(page, session, before);
    check(saved && saved.name === en.logName && saved.bytes.equals(Buffer.from(want.log, "utf8")),
          `${name}: Save gives every line of the log as UTF-8 text`, saved && saved.bytes.subarray(0, 200).toString());
    await page.click(".log-tools button[data-i18n=copyLog]");
    await page.waitForFunction(() => document.querySelector(".log-tools [role=status]").textContent !== "", { timeout: 10000 });
    const copied = await page.evaluate(async () => ({
      said: document.querySelector(".log-tools [role=status]").textContent,
      text: await navigator.clipboard.readText().catch(() => null),
    }));
    const lineCount = want.log.split("\n").length - 1;
    check(copied.said === en.logCopied.replace("{n}", lineCount.toLocaleString("en")) && (kind !== "chromium" || copied.text === want.log),
          `${name}: Copy puts every line on the clipboard${kind === "chromium" ? "" : " (the page says so; this browser's clipboard is not read back)"}`,
          JSON.stringify({ said: copied.said, text: copied.text && copied.text.slice(0, 200) }));
    await page.focus("#log");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    // A copy of what is selected, as the browser's copy command starts it.
    const copyNow = () => page.evaluate(() => {
      const ev = new ClipboardEvent("copy", { clipboardData: new DataTransfer(), bubbles: true, cancelable: true });
      document.getElementById("log").dispatchEvent(ev);
      return { text: ev.clipboardData.getData("text/plain"), taken: ev.defaultPrevented };
    });
    const sel = await page.evaluate(() => {
      const s = window.getSelection();
      const log = document.getElementById("log");
      return { inLog: s.rangeCount > 0 && log.contains(s.getRangeAt(0).commonAncestorContainer),
               title: s.containsNode(document.querySelector("h1"), true), text: s.toString().length };
    });
    check(sel.inLog && !sel.title && sel.text > 0, `${name}: Ctrl+A inside the log selects the log, not the page`, JSON.stringify(sel));
    const all = (await copyNow()).text;
    check(all === want.log, `${name}: a copy of the log selected whole gives every line`, JSON.stringify(all.slice(0, 200)));
    const part = await page.evaluate(() => {
      const shown = [...document.querySelectorAll("#log .line")].sort((a, b) => a.getAttribute("data-n") - b.getAttribute("data-n"));
      const [a, , c] = shown.slice(-4);
      const r = document.createRange();
      r.setStart(a.firstChild, 3);
      r.setEnd(c.firstChild, 5);
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(r);
      return Number(a.getAttribute("data-n"));
    });
    const lines = want.log.split("\n");
    const wantPart = lines[part].slice(3) + "\n" + lines[part + 1] + "\n" + lines[part + 2].slice(0, 5);
    const gotPart = (await copyNow()).text;
    check(gotPart === wantPart, `${name}: a copy of three drawn lines gives them, a line break after each but the last`,
          JSON.stringify([gotPart, wantPart]));
    check(session.errors.length === 0, `${name}: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

// The list by keyboard: a skip link to it and one past it, one Tab stop a
// clip, the arrows between clips, Enter to play and S to save.
async function keyboard() {
  const want = native(nativeDir, work, fx.iso);
  const session = await openPage(browser, origin + "/index.html", { origin, work });
  const { page } = session;
  const focus = () => page.evaluate(() => {
    const a = document.activeElement;
    const row = a && a.closest && a.closest("#clips .row[data-id]");
    return { id: a ? a.id : "", text: a ? a.textContent : "", clip: row ? Number(row.getAttribute("data-id")) : -1 };
  });
  try {
    await pickFiles(page, "#pick", [fx.iso]);
    await waitDone(page, 60000);
    await frames(page);
    const clips = await pageClips(page);
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press("Tab");
    let f = await focus();
    check(f.text === en.skipToClips, "keyboard: the first Tab stop is the skip link to the clips", JSON.stringify(f));
    await page.keyboard.press("Enter");
    f = await focus();
    check(f.id === "clips-heading", "keyboard: the skip link leads to the clips", JSON.stringify(f));
    const stops = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      stops.push(await focus());
    }
    check(stops[0].id === "filter" && stops[1].text === en.skipClips && stops[2].clip === clips[0].id && stops[3].clip === clips[1].id,
          "keyboard: after the filter, the skip link past the list, then one Tab stop a clip", JSON.stringify(stops));
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    await page.keyboard.press("ArrowDown");
    f = await focus();
    check(f.clip === clips[1].id, "keyboard: Down moves to the next clip", JSON.stringify(f));
    await page.keyboard.press("End");
    f = await focus();
    check(f.clip === clips[clips.length - 1].id, "keyboard: End moves to the last clip", JSON.stringify(f));
    await page.keyboard.press("ArrowUp");
    f = await focus();
    check(f.clip === clips[clips.length - 2].id, "keyboard: Up moves to the clip before", JSON.stringify(f));
    await page.keyboard.press("Home");
    const listTop = () => page.$eval("#clips", (e) => e.getBoundingClientRect().top + window.scrollY);
    const topBefore = await listTop();
    await page.keyboard.press("Enter");
    await page.waitForSelector(`#player[data-ready="${clips[0].id}"]`, { timeout: 30000 });
    check(true, "keyboard: Enter plays the clip");
    await frames(page);
    const topAfter = await listTop();
    check(topAfter === topBefore, "keyboard: the first play moves nothing on the page", JSON.stringify([topBefore, topAfter]));
    // Looped, so that it still plays when Escape comes.
    const playingNow = await page.evaluate(async () => {
      const a = document.getElementById("audio");
      a.loop = true;
      for (let i = 0; i < 50 && a.paused; i++) await new Promise((ok) => setTimeout(ok, 100));
      return !a.paused;
    });
    await page.keyboard.press("p");
    const inPlayer = await page.evaluate(() => document.activeElement && document.activeElement.id);
    check(inPlayer === "audio", "keyboard: P goes from the list to the player", inPlayer);
    await page.keyboard.press("Escape");
    const stopped = await page.evaluate(() => ({ paused: document.getElementById("audio").paused, at: document.getElementById("audio").currentTime }));
    // Headless Firefox has no sound device here: its player runs to the end
    // at once and stops there, so only the going back to the start is seen.
    check((playingNow || kind === "firefox") && stopped.paused && stopped.at === 0, "keyboard: Escape stops playing and goes back to the start",
          JSON.stringify({ playingNow, ...stopped }));
    await page.keyboard.press("p");
    f = await focus();
    check(f.clip === clips[0].id, "keyboard: P goes from the player back to its clip in the list", JSON.stringify(f));
    const before = await page.evaluate(() => window.vvTestSaves.length);
    await page.focus(`#clips .row[data-id="${clips[0].id}"] button`);
    await page.keyboard.press("s");
    const saved = await nextSave(page, session, before);
    check(saved && saved.name === clips[0].name && saved.bytes.equals(want.wavs[clips[0].name]),
          "keyboard: S saves the clip, the console's file", saved && saved.name);
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    f = await focus();
    await page.keyboard.press("Enter");
    const after = await focus();
    check(f.text === en.skipClips && after.id === "messages", "keyboard: the skip link before the list passes over it", JSON.stringify([f, after]));
    check(session.errors.length === 0, `keyboard: no script error ${session.errors.join("; ")}`);
  } finally {
    await session.close();
  }
}

try {
  for (const [where, url] of [["served", origin + "/index.html"], ["file://", fileUrl]]) {
    for (const c of cases) await runCase(where, url, c);
  }

  // A name Windows cannot hold, in a picked folder: its voice file fails as
  // the Windows program's write does; no subfolder, no dropped line, no error.
  {
    const held = native(nativeDir, work, slashedHeld);
    const want = { status: 0, wavs: held.wavs,
                   log: held.log + "Error!  ファイルの書き込みに失敗しました。in wav_out\nFailure > INTER\\X\n\n" };
    await runCase("served", origin + "/index.html",
      { what: "a folder with a name Windows cannot hold", pick: folderPick, files: folderFiles(slashed), drive: slashed,
        ordered: false, want });
  }

  const piecesIso = makePiecesDisc(nativeDir, work);
  for (const [sink, where] of sinks) await saveCase("clips of 8.6 MiB", piecesIso, sink, where);
  // A folder save cancelled as the second WAV is written: the folder holds
  // the first, whole, and not the one cut short; the page says so.
  if (kind === "chromium" && (!onlyCase || "a folder save cancelled".includes(onlyCase))) {
    const want = native(nativeDir, work, piecesIso);
    const session = await openPage(browser, origin + "/index.html", { origin, work, kind, sink: "folder" });
    const { page } = session;
    try {
      await pickFiles(page, "#pick", [piecesIso]);
      await waitDone(page, 120000);
      // A WAV of 8.6 MiB goes in three writes: the fourth begins the second.
      await page.evaluate(() => { window.vvTestCancelAtWrite = 4; });
      const saved = await saveAll(page, session, work, 120000);
      const said = await page.$eval("#save-status", (e) => e.textContent);
      const first = Object.keys(want.wavs).sort()[0];
      const kept = en.keptFolder.replace("{done}", "1").replace("{all}", "2").replace("{last}", first);
      check(saved.saved === "failed" && sameWavs(saved.wavs || {}, { [first]: want.wavs[first] }) &&
            said.startsWith(en.cancelled) && said.endsWith(kept.slice(kept.indexOf("{name}") + 6)),
            "a folder save cancelled: the folder holds the WAVs written whole, not the one cut short, and the page says so",
            JSON.stringify({ saved: saved.saved, names: Object.keys(saved.wavs || {}), said }));
      check(session.errors.length === 0, `a folder save cancelled: no script error ${session.errors.join("; ")}`);
    } finally {
      await session.close();
    }
  }

  for (const c of refusals) await runRefusal(browser, c, "en");

  if (!onlyCase || "language".includes(onlyCase)) await languages();
  if (!onlyCase || "keyboard".includes(onlyCase)) await keyboard();
  if (!onlyCase || "the log taken away".includes(onlyCase)) await logTakeAway(fx.iso, "the sample disc");
  if (!onlyCase || "the filter".includes(onlyCase)) await filtering();
  await changedFiles();
  if (!onlyCase || "a pass's worker".includes(onlyCase)) await workersStopped();

  if (flag("--big")) {
    // A voice file of 2 GiB - 1 byte (sparse): the console reads it whole and
    // finds no record in it; so must the page.
    const edge = path.join(work, "edge");
    fs.mkdirSync(edge);
    for (const f of fs.readdirSync(fx.disc)) fs.copyFileSync(path.join(fx.disc, f), path.join(edge, f));
    fs.closeSync(fs.openSync(path.join(edge, "INTER98.SND"), "w"));
    fs.truncateSync(path.join(edge, "INTER98.SND"), 2 ** 31 - 1);
    await runCase("served", origin + "/index.html",
      { what: "a voice file of 2 GiB - 1 byte", pick: "#pick", files: fs.readdirSync(edge).map((f) => path.join(edge, f)),
        drive: edge, ordered: false }, { upload: true, timeout: 600000 });
    // A long pass (two voice files of 2 GiB - 1 byte) says how long it will
    // still take, and stops when cancelled: its worker ends, the page says
    // so, and the next pick runs as the console does.
    if (!onlyCase || "cancel".includes(onlyCase)) {
      fs.closeSync(fs.openSync(path.join(edge, "INTER97.SND"), "w"));
      fs.truncateSync(path.join(edge, "INTER97.SND"), 2 ** 31 - 1);
      const session = await openPage(browser, origin + "/index.html", { origin, work, server, upload: true });
      const { page } = session;
      try {
        await pickFiles(page, "#pick", fs.readdirSync(edge).map((f) => path.join(edge, f)));
        const t0 = Date.now();
        const told = await page.waitForFunction(() => document.body.dataset.state !== "running" ||
          document.getElementById("time-left").textContent !== "", { timeout: 600000 })
          .then(() => page.evaluate(() => [document.body.dataset.state, document.getElementById("time-left").textContent]));
        check(told[0] === "running" && told[1].startsWith(en.timeLeft.split("{time}")[0]),
              `a cancelled pass: the time left is shown while it reads (${((Date.now() - t0) / 1000).toFixed(1)} s in)`, JSON.stringify(told));
        // Clicked in the page at once: the pass may not wait for the driver.
        await page.evaluate(() => document.getElementById("run-cancel").click());
        const after = await page.evaluate(() => ({
          state: document.body.dataset.state, status: document.getElementById("status").textContent,
          clips: window.vvPageClips().length, button: document.getElementById("run-cancel").hidden,
          save: document.getElementById("save-all").disabled,
        }));
        check(after.state === "cancelled" && after.status.startsWith(en.runCancelled.split("{")[0]) && after.clips === 0 &&
              after.button && after.save, "a cancelled pass: the page says so and holds no clips of it", JSON.stringify(after));
        await pickFiles(page, "#pick", [fx.iso]);
        const got = await waitDone(page, 120000);
        const want = native(nativeDir, work, fx.iso);
        check(got.state === "done" && got.log === want.log, "a cancelled pass: the next pick's log is the console's");
        const zip = await saveZip(page, session, work, 120000);
        check(sameWavs(zip.file ? readZip(zip.file, work) : {}, want.wavs), "a cancelled pass: the next pick's ZIP is the console's");
        check(session.errors.length === 0, `a cancelled pass: no script error ${session.errors.join("; ")}`);
      } finally {
        await session.close();
      }
    }

    fs.rmSync(edge, { recursive: true, force: true });

    const clipsIso = makeClipsDisc(nativeDir, work);
    if (!onlyCase || "the log taken away".includes(onlyCase)) await logTakeAway(clipsIso, "the clips disc");
    const every = (n) => (clips) => clips.filter((_, i) => i % Math.ceil(clips.length / n) === 0);
    await runCase("served", origin + "/index.html",
      { what: "the clips disc", pick: "#pick", files: [clipsIso], drive: clipsIso, ordered: true },
      { upload: true, sample: every(5), timeout: 600000 });

    // Its 100 voice files are alike, so chdman stores most hunks as copies of
    // earlier ones, each read again where it is needed: the page may read more
    // than the CHD holds, but never more than the disc it stands for.
    const clipsChd = chdOf(clipsIso, "cdlz");
    await runCase("served", origin + "/index.html",
      { what: "the clips disc as a CHD", pick: "#pick", files: [clipsChd], drive: clipsChd, ordered: true,
        readAtMost: fs.statSync(clipsIso).size },
      { upload: true, sample: every(5), timeout: 600000 });
    fs.rmSync(clipsChd, { force: true });

    const bigIso = makeBigImage(nativeDir, work, 600);
    await runCase("served", origin + "/index.html",
      { what: "the 600 MiB image", pick: "#pick", files: [bigIso], drive: bigIso, ordered: true },
      { upload: true, sample: every(2), timeout: 900000 });
    const bigChd = chdOf(bigIso, "cdlz");
    await runCase("served", origin + "/index.html",
      { what: "the 600 MiB image as a CHD", pick: "#pick", files: [bigChd], drive: bigChd, ordered: true,
        readAtMost: fs.statSync(bigIso).size },
      { upload: true, sample: every(2), timeout: 900000 });
    fs.rmSync(bigChd, { force: true });

    // The same two discs through the other ways of saving (the picked file
    // was the cases' own above).
    for (const [what, disc] of [["the clips disc", clipsIso], ["the 600 MiB image", bigIso]]) {
      const want = native(nativeDir, work, disc);
      for (const [sink, where] of sinks) {
        if (sink !== "file") await saveCase(what, disc, sink, where, { want, upload: true, timeout: 900000 });
      }
    }

    // A pick while the ZIP is being saved: the save stops, says so, and the
    // new run is the console's.
    if (!onlyCase || "a pick during a save, a save cancelled".includes(onlyCase)) {
      const session = await openPage(browser, origin + "/index.html", { origin, work, server, upload: true });
      const { page } = session;
      try {
        await pickFiles(page, "#pick", [bigIso]);
        await waitDone(page, 900000);
        const saving = saveZip(page, session, work, 900000);
        await page.waitForFunction(() => !document.getElementById("save-progress").hidden &&
                                          document.getElementById("save-progress").value > 0, { timeout: 600000 });
        await pickFiles(page, "#pick", [fx.iso]);
        const zip = await saving;
        const got = await waitDone(page, 120000);
        const want = native(nativeDir, work, fx.iso);
        check(zip.saved === "failed" || zip.saved === null, `a pick during a save: the save does not say it saved (${zip.saved})`);
        check(got.state === "done" && got.log === want.log, "a pick during a save: the new run's log is the console's");
        const clips = await pageClips(page);
        check(JSON.stringify(clips.map((x) => x.name).sort()) === JSON.stringify(Object.keys(want.wavs).sort()),
              "a pick during a save: the new run lists its own clips only");
        const again = await saveZip(page, session, work, 120000);
        check(sameWavs(again.file ? readZip(again.file, work) : {}, want.wavs), "a pick during a save: the new run's ZIP is the console's");
        // A save cancelled with its button stops, says so, and may be made again.
        await pickFiles(page, "#pick", [bigIso]);
        await waitDone(page, 900000);
        // The button is clicked as the second piece is written: the save is
        // under way, and cannot have ended yet.
        await page.evaluate(() => {
          const pick = window.showSaveFilePicker;
          window.showSaveFilePicker = async (o) => {
            const h = await pick(o);
            return { name: h.name, createWritable: async () => {
              const w = await h.createWritable();
              let n = 0;
              return { write: async (c) => { if (++n === 2) document.getElementById("save-cancel").click(); return w.write(c); },
                       close: () => w.close(), abort: () => w.abort() };
            } };
          };
        });
        const cancelling = saveZip(page, session, work, 900000);
        const cancelled = await cancelling;
        const after = await page.evaluate(() => ({ said: document.getElementById("save-status").textContent,
                                                   whole: document.body.getAttribute("data-saved-whole"),
                                                   all: String(window.vvPageClips().length),
                                                   again: !document.getElementById("save-all").disabled,
                                                   button: document.getElementById("save-cancel").hidden }));
        const kept = en.keptFile.replace("{name}", en.zipName).replace("{done}", after.whole).replace("{all}", after.all);
        check(cancelled.saved === "failed" && after.said === en.cancelled + kept && after.again && after.button,
              "a save cancelled: it stops, says so and what the file holds, and Save all can be used again", JSON.stringify([cancelled.saved, after]));
      } finally {
        await session.close();
      }
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? `all page tests passed in ${kind}` : `${failures} page test(s) failed in ${kind}`);
process.exit(failures === 0 ? 0 : 1);
