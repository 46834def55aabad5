// The page checked by axe-core (from npm) for accessibility faults of any
// impact, headless, in the system's Chromium or Firefox, in each language of
// the page and in light and dark: the empty page, the page during a pass
// (its log, list and progress filling; the pass's end held back), after a
// pass with a clip in the player, and with a failure shown.
//
//   node tests/web/a11y_test.mjs NATIVE_BUILD SITE [--browser chromium|firefox]
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

import { makeSampleFixtures, launch, serve, openPage, pickFiles, waitDone } from "./page_harness.mjs";

const argv = process.argv.slice(2);
const option = (name, dflt) => (argv.indexOf(name) >= 0 ? argv[argv.indexOf(name) + 1] : dflt);
const [nativeArg, siteArg] = argv;
if (!nativeArg || !siteArg) {
  console.error("usage: a11y_test.mjs NATIVE_BUILD SITE [--browser chromium|firefox]");
  process.exit(2);
}
const kind = option("--browser", "chromium");
const site = path.resolve(siteArg);
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const work = fs.mkdtempSync(path.join(fs.realpathSync("/tmp"), "vv-a11y-"));
const fx = makeSampleFixtures(path.resolve(nativeArg), work);
let failures = 0;

function check(ok, what, detail) {
  console.log((ok ? "ok    " : "FAIL  ") + `[${kind}] ` + what + (ok || detail === undefined ? "" : "\n      " + String(detail).slice(0, 1600)));
  if (!ok) failures++;
}

// Put into the page before its scripts: the worker's message that ends a
// pass is held while window.vvHoldEnd is set, so the page stays mid-pass
// with every line and clip before it shown; vvReleaseEnd() lets it through.
function holdEnd() {
  const Real = window.Worker;
  window.vvHoldEnd = false;
  const held = [];
  window.vvReleaseEnd = () => {
    window.vvHoldEnd = false;
    for (const [w, e] of held.splice(0)) w.vvDeliver(e);
  };
  window.Worker = class extends Real {
    constructor(...args) {
      super(...args);
      let handler = null;
      this.vvDeliver = (e) => handler && handler.call(this, e);
      super.onmessage = (e) => {
        if (window.vvHoldEnd && e.data && e.data.type === "finished") held.push([this, e]);
        else this.vvDeliver(e);
      };
      Object.defineProperty(this, "onmessage", { get: () => handler, set: (f) => { handler = f; } });
    }
  };
}

// Every violation axe finds, as lines to read: the rule, its impact and the
// elements it names.
async function violations(page) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ` +
      v.nodes.slice(0, 4).map((n) => n.target.join(" ")).join(", ") + (v.nodes.length > 4 ? ` and ${v.nodes.length - 4} more` : ""));
  });
  return found;
}

const server = await serve(site, work);
const url = server.origin + "/index.html";
try {
  for (const lang of ["en", "ja"]) {
    for (const scheme of ["light", "dark"]) {
      const browser = await launch(kind, lang === "en" ? "en-US,en" : "ja", { dark: scheme === "dark" });
      try {
        const name = (state) => `${lang}, ${scheme}, ${state}`;
        const session = await openPage(browser, url, { origin: server.origin, work });
        const { page } = session;
        try {
          if (kind === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          const dark = await page.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches);
          check(dark === (scheme === "dark"), name("the page is in that colour scheme"));
          await page.evaluateOnNewDocument(holdEnd);
          await page.reload();
          let v = await violations(page);
          check(v.length === 0, name("the empty page: no violation"), v.join("\n      "));

          await page.evaluate(() => { window.vvHoldEnd = true; });
          await pickFiles(page, "#pick", [fx.iso]);
          await page.waitForFunction(() => document.querySelectorAll("#clips .row[data-id]").length > 0 &&
                                     window.vvPageLog().includes("Success > LAST"));
          const running = await page.evaluate(() => document.body.getAttribute("data-state"));
          v = await violations(page);
          check(running === "running" && v.length === 0, name(`during a pass (${running}): no violation`), v.join("\n      "));

          await page.evaluate(() => window.vvReleaseEnd());
          await waitDone(page, 60000);
          const first = await page.waitForSelector("#clips .row[data-id] button");
          await first.click();
          await page.waitForSelector("#player[data-ready]");
          v = await violations(page);
          check(v.length === 0, name("after a pass, a clip in the player: no violation"), v.join("\n      "));

          await page.evaluate(() => { document.getElementById("pick").value = ""; });
          await pickFiles(page, "#pick", [fx.junk]);
          const failed = await waitDone(page, 60000);
          v = await violations(page);
          check(failed.state === "failed" && v.length === 0, name("a failure shown: no violation"), v.join("\n      "));
          check(session.errors.length === 0, name("no script error ") + session.errors.join("; "));
        } finally {
          await session.close();
        }
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? `all accessibility checks passed in ${kind}` : `${failures} accessibility check(s) failed in ${kind}`);
process.exit(failures === 0 ? 0 : 1);
