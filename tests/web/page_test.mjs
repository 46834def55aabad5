// End-to-end tests of the web page, headless, in the system's Chromium or
// Firefox: the page, served from a loopback HTTP server and opened from disk,
// runs over the sample disc as an ISO, as a BIN/CUE pair, as an Alcohol pair
// and as the folder's files, over a damaged image and over a file that is no
// image; its log must be the console program's output on the same input,
// line for line, a clip played and saved must be the console's WAV, and the
// saved ZIP must hold the console's WAV files byte for byte. Every run of the
// sample disc has the network blocked. With --big, the same over a disc of
// 25,600 clips and a 600 MiB image, a voice file of 2 GiB - 1 byte, and a
// pick while a ZIP is being saved.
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
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import {
  makeSampleFixtures, makeClipsDisc, makeBigImage, native, blocks, sameWavs, readZip, crc32,
  launch, serve, openPage, pickFiles, dropFiles, waitDone, pageClips, playAndSave, saveZip,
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

function check(ok, what) {
  console.log((ok ? "ok    " : "FAIL  ") + `[${kind}] ` + what);
  if (!ok) failures++;
}

const fx = makeSampleFixtures(nativeDir, work);
const browser = await launch(kind);
const server = await serve(site, work);
const origin = server.origin;
const fileUrl = pathToFileURL(path.join(site, "index.html")).href;

// Firefox's automation cannot pick a folder: there the folder's files are
// picked instead, which the page takes as the same drive.
const folderPick = kind === "firefox" ? "#pick" : "#pick-folder";
const folderFiles = (dir) => (kind === "firefox" ? fs.readdirSync(dir).map((f) => path.join(dir, f)) : [dir]);

const cases = [
  { what: "the ISO", pick: "#pick", files: [fx.iso], drive: fx.iso, ordered: true },
  { what: "the BIN/CUE pair", pick: "#pick", files: [fx.cue, fx.bin], drive: fx.cue, ordered: true },
  { what: "the Alcohol .mds with its .mdf", pick: "#pick", files: [fx.mdf, fx.mds], drive: fx.mds, ordered: true },
  { what: "the folder with a 2 GiB voice file", pick: folderPick, files: folderFiles(fx.bigDisc), drive: fx.bigDisc, ordered: false,
    readAtMost: 2 ** 31 - 1 },
  { what: "the folder's .SND files", pick: "#pick", files: fs.readdirSync(fx.disc).map((f) => path.join(fx.disc, f)), drive: fx.disc, ordered: false },
  { what: "the BIN/CUE pair dropped on the page", pick: "drop", files: [fx.cue, fx.bin], drive: fx.cue, ordered: true },
  { what: "a damaged ISO", pick: "#pick", files: [fx.damaged], drive: fx.damaged, ordered: true },
  { what: "a file that is no image", pick: "#pick", files: [fx.junk], drive: fx.junk, ordered: true, failed: true },
];

// One run of the page over a case: the log and the clips against the
// console's, a sample of clips played and saved, then the ZIP.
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
    const clips = await pageClips(page);
    const names = clips.map((x) => x.name).sort();
    check(JSON.stringify(names) === JSON.stringify(Object.keys(want.wavs).sort()),
          `${name}: one clip entry per WAV (${clips.length})`);
    // The index's sizes and CRCs are the console's files': what the page
    // will make again and check against.
    const wrong = clips.filter((x) => !want.wavs[x.name] || want.wavs[x.name].length !== x.size ||
                                     crc32(want.wavs[x.name]) !== x.crc);
    check(wrong.length === 0, `${name}: every clip's size and CRC-32 are the console's WAV's (${wrong.length} differ)`);
    const domRows = await page.$$eval("#clips .row", (l) => l.length);
    check(domRows <= 60, `${name}: the list holds only the rows near the screen (${domRows})`);
    if (clips.length > 0) {
      const sample = opts.sample ? opts.sample(clips) : [clips[0]];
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

try {
  for (const [where, url] of [["served", origin + "/index.html"], ["file://", fileUrl]]) {
    for (const c of cases) await runCase(where, url, c);
  }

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
    fs.rmSync(edge, { recursive: true, force: true });

    const clipsIso = makeClipsDisc(nativeDir, work);
    const every = (n) => (clips) => clips.filter((_, i) => i % Math.ceil(clips.length / n) === 0);
    await runCase("served", origin + "/index.html",
      { what: "the clips disc", pick: "#pick", files: [clipsIso], drive: clipsIso, ordered: true },
      { upload: true, sample: every(5), timeout: 600000 });

    const bigIso = makeBigImage(nativeDir, work, 600);
    await runCase("served", origin + "/index.html",
      { what: "the 600 MiB image", pick: "#pick", files: [bigIso], drive: bigIso, ordered: true },
      { upload: true, sample: every(2), timeout: 900000 });

    // A pick while the ZIP is being saved: the save stops, says so, and the
    // new run is the console's.
    if (!onlyCase) {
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
