// The page's screenshots, to look at and for the documentation: after a run
// on the sample disc as an ISO with its first clip in the player, in each
// language of the page (as the browser's language), light and dark, at a
// desktop's width and a phone's (390 px). Headless Chromium.
//
//   node tests/web/page_shots.mjs NATIVE_BUILD SITE OUT_DIR
//
// Writes OUT_DIR/page-<lang>-<light|dark>-<desktop|phone>.png, the whole page.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { makeSampleFixtures, launch, openPage, pickFiles, waitDone } from "./page_harness.mjs";

const [nativeArg, siteArg, outArg] = process.argv.slice(2);
if (!nativeArg || !siteArg || !outArg) {
  console.error("usage: page_shots.mjs NATIVE_BUILD SITE OUT_DIR");
  process.exit(2);
}
const out = path.resolve(outArg);
fs.mkdirSync(out, { recursive: true });
const work = fs.mkdtempSync(path.join(fs.realpathSync("/tmp"), "vv-shots-"));
const fx = makeSampleFixtures(path.resolve(nativeArg), work);
const url = pathToFileURL(path.join(path.resolve(siteArg), "index.html")).href;

try {
  for (const lang of ["en", "ja"]) {
    const browser = await launch("chromium", lang);
    try {
      for (const scheme of ["light", "dark"]) {
        for (const [form, width] of [["desktop", 960], ["phone", 390]]) {
          const session = await openPage(browser, url, { origin: "file://", work });
          const { page } = session;
          try {
            await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
            await page.setViewport({ width, height: 900 });
            await page.reload();
            await pickFiles(page, "#pick", [fx.iso]);
            await waitDone(page, 60000);
            const first = await page.waitForSelector("#clips .row[data-id] button");
            await first.click();
            await page.waitForSelector("#player[data-ready]");
            await page.evaluate(() => document.activeElement.blur());
            const file = path.join(out, `page-${lang}-${scheme}-${form}.png`);
            await page.screenshot({ path: file, fullPage: true });
            console.log(file);
          } finally {
            await session.close();
          }
        }
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
