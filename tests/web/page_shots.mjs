// The page's screenshots, to look at and for the documentation, in each
// language of the page (as the browser's language), light and dark, at a
// desktop's width (1280 px) and a phone's (390 px): after a run on the sample
// disc as an ISO with its first clip in the player; after a long pass (the
// disc of 25,600 clips); and with a failure shown (a file that is no image).
// Each shot also reports anything that sticks out sideways: the page wider
// than its window, or an element whose text is cut at its right edge.
//
//   node tests/web/page_shots.mjs NATIVE_BUILD SITE OUT_DIR [--browser chromium|firefox]
//
// Writes OUT_DIR/page-<lang>-<light|dark>-<desktop|phone>[-long|-failed].png,
// the whole page (with a -firefox before .png from Firefox).
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { makeSampleFixtures, makeClipsDisc, launch, openPage, pickFiles, waitDone } from "./page_harness.mjs";

const argv = process.argv.slice(2);
const option = (name, dflt) => (argv.indexOf(name) >= 0 ? argv[argv.indexOf(name) + 1] : dflt);
const [nativeArg, siteArg, outArg] = argv;
if (!nativeArg || !siteArg || !outArg) {
  console.error("usage: page_shots.mjs NATIVE_BUILD SITE OUT_DIR [--browser chromium|firefox]");
  process.exit(2);
}
const kind = option("--browser", "chromium");
const out = path.resolve(outArg);
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(fs.realpathSync("/tmp"), "vv-shots-"));
const nativeDir = path.resolve(nativeArg);
const fx = makeSampleFixtures(nativeDir, work);
const clipsIso = makeClipsDisc(nativeDir, work);
const url = pathToFileURL(path.join(path.resolve(siteArg), "index.html")).href;
let failures = 0;

// What sticks out: the page scrolling sideways, or an element of the page
// whose content is wider than its box where that box hides or scrolls the
// rest (the clips' rows cut their waveforms by design, so only their text
// is looked at).
function sticksOut() {
  const found = [];
  const root = document.documentElement;
  if (root.scrollWidth > root.clientWidth + 1) found.push(`the page is ${root.scrollWidth} px wide in ${root.clientWidth}`);
  for (const el of document.querySelectorAll("body *")) {
    if (el.closest("[hidden]") || el.closest("noscript") || el.tagName === "CANVAS" || el.tagName === "AUDIO") continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0) continue;
    if (r.right > root.clientWidth + 1 && !el.closest(".skip")) found.push(`${el.tagName.toLowerCase()}#${el.id}.${el.className} ends at ${Math.round(r.right)} px`);
    const style = getComputedStyle(el);
    if (style.overflowX !== "visible" && el.scrollWidth > el.clientWidth + 1) {
      found.push(`${el.tagName.toLowerCase()}#${el.id}.${el.className} scrolls sideways (${el.scrollWidth} in ${el.clientWidth})`);
    }
  }
  for (const row of document.querySelectorAll("#clips .row[data-id]")) {
    const box = row.getBoundingClientRect();
    for (const t of row.querySelectorAll("button, .len")) {
      if (t.getBoundingClientRect().right > box.right + 1) found.push(`clip row ${row.getAttribute("data-name")}: its ${t.tagName.toLowerCase()} is cut`);
    }
  }
  return [...new Set(found)].slice(0, 8);
}

const shots = [
  { what: "", files: [fx.iso], play: true },
  { what: "-long", files: [clipsIso], play: false },
  { what: "-failed", files: [fx.junk], play: false },
];

try {
  for (const lang of ["en", "ja"]) {
    for (const scheme of ["light", "dark"]) {
      const browser = await launch(kind, lang === "en" ? "en-US,en" : "ja", { dark: scheme === "dark" });
      try {
        for (const [form, width] of [["desktop", 1280], ["phone", 390]]) {
          for (const shot of shots) {
            const session = await openPage(browser, url, { origin: "file://", work });
            const { page } = session;
            try {
              if (kind === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
              await page.setViewport({ width, height: 900 });
              await page.reload();
              await pickFiles(page, "#pick", shot.files);
              await waitDone(page, 120000);
              if (shot.play) {
                const first = await page.waitForSelector("#clips .row[data-id] button");
                await first.click();
                await page.waitForSelector("#player[data-ready]");
              }
              await page.evaluate(() => document.activeElement && document.activeElement.blur());
              await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
              const file = path.join(out, `page-${lang}-${scheme}-${form}${shot.what}${kind === "firefox" ? "-firefox" : ""}.png`);
              await page.screenshot({ path: file, fullPage: true });
              const cut = await page.evaluate(sticksOut);
              console.log((cut.length === 0 ? "ok    " : "FAIL  ") + file + (cut.length === 0 ? "" : ": " + cut.join("; ")));
              if (cut.length > 0) failures++;
            } finally {
              await session.close();
            }
          }
        }
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
