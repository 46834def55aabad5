// The page's language tables and their loader, in node: every table has
// every text, with the same {marks} as the English one (a mark spelt wrong
// would show as itself on the page); the language follows the browser's
// languages and then the remembered switch; the console's lines get their
// English meanings beside them in English only.
//
//   node tests/web/i18n_test.mjs
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = path.join(here, "../../web");
const langDir = path.join(web, "lang");
const tables = fs.readdirSync(langDir).filter((f) => f.endsWith(".js")).sort();
let failures = 0;

function check(ok, what, detail) {
  console.log((ok ? "ok    " : "FAIL  ") + what + (ok || detail === undefined ? "" : "\n      " + String(detail).slice(0, 600)));
  if (!ok) failures++;
}

// A page's globals: its languages, what it remembered, an <html> element.
function pageWith(languages, stored) {
  const store = new Map(stored ? [["vv-lang", stored]] : []);
  const html = { lang: "" };
  const sandbox = {
    navigator: { languages, language: languages[0] },
    localStorage: { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)) },
    document: { documentElement: html, title: "", querySelectorAll: () => [] },
    VV_MESSAGES: [{ prefix: "Error!  ファイルが存在しません。", meaning: "The file does not exist." }],
  };
  sandbox.self = sandbox;
  vm.createContext(sandbox);
  for (const f of tables) vm.runInContext(fs.readFileSync(path.join(langDir, f), "utf8"), sandbox);
  vm.runInContext(fs.readFileSync(path.join(web, "i18n.js"), "utf8") + "\nself.vvI18n = vvI18n;", sandbox);
  return { i18n: sandbox.vvI18n, html, store, sandbox };
}

// Every table: the English keys, each text with the English text's marks.
{
  const { sandbox } = pageWith(["en"]);
  const en = sandbox.vvLang.en;
  const marks = (s) => [...new Set(String(s).match(/\{\w+\}/g) || [])].sort().join(" ");
  check(tables.length >= 2, "at least two languages: " + tables.join(", "));
  for (const code of Object.keys(sandbox.vvLang)) {
    const t = sandbox.vvLang[code];
    const missing = Object.keys(en).filter((k) => !(k in t));
    const extra = Object.keys(t).filter((k) => !(k in en));
    check(missing.length === 0 && extra.length === 0, `${code}: every text and no other`, JSON.stringify({ missing, extra }));
    const wrong = Object.keys(en).filter((k) => k in t && !k.startsWith("_") && marks(t[k]) !== marks(en[k]));
    check(wrong.length === 0, `${code}: each text has the English one's marks`, wrong.join(", "));
    check(typeof t._name === "string" && t._name !== "" && typeof t._lang === "string", `${code}: names itself`);
  }
}

// The choice: the remembered switch, else the first of the browser's
// languages that has a table, else English.
{
  const cases = [
    { languages: ["ja-JP", "en-US"], want: "ja" },
    { languages: ["ja"], want: "ja" },
    { languages: ["fr-FR", "en-GB", "ja"], want: "en" },
    { languages: ["de-DE"], want: "en" },
    { languages: ["en-US"], stored: "ja", want: "ja" },
    { languages: ["ja-JP"], stored: "en", want: "en" },
    { languages: ["ja-JP"], stored: "xx", want: "ja" },
  ];
  for (const c of cases) {
    const { i18n, html } = pageWith(c.languages, c.stored);
    const got = i18n.init();
    check(got === c.want && html.lang === c.want, `browser ${c.languages.join(",")}${c.stored ? ", remembered " + c.stored : ""}: ${c.want}`, got + " " + html.lang);
  }
  const { i18n, html, store } = pageWith(["en-US"]);
  i18n.init();
  i18n.use("ja");
  check(store.get("vv-lang") === "ja" && html.lang === "ja" && i18n.t("saveAll") === "すべてZIPで保存", "the switch is remembered and takes effect");
  const next = pageWith(["en-US"], store.get("vv-lang"));
  check(next.i18n.init() === "ja", "the switch holds on the next load");
}

// Texts with their marks filled; the console's meanings; the reasons.
{
  const { i18n } = pageWith(["en"]);
  i18n.init();
  check(i18n.t("savedZip", { done: 3, name: "a.zip" }) === "Saved 3 WAV files in a.zip.", "a text with its marks filled");
  check(i18n.meaning("Error!  ファイルが存在しません。") === "The file does not exist.", "English: a console line's meaning beside it");
  // The core's numbers (disc/disc_refusal.h): 3 a missing data file, kind 3 a cue sheet.
  const r = i18n.reason(3, { kind: 3, path: "voices.cue", file: "VOICES.BIN", folder: "/in/" });
  check(r === "voices.cue is a cue sheet whose data file VOICES.BIN was not picked. Pick VOICES.BIN together with the .cue sheet (or pick the folder that holds both).",
        "a refusal names the data file to pick with the sheet", r);
  check(i18n.reason(6, { kind: 5, path: "d.mds", file: "" }).endsWith("descriptor is damaged.") &&
        i18n.reason(6, { kind: 4, path: "d.img", file: "d.ccd" }).includes("descriptor d.ccd is damaged"), "a damaged descriptor, named where the core names it");
  check(i18n.reason(9999, {}) === i18n.t("reason.unknown") && i18n.reason(12, {}) === i18n.t("reason.unknown"), "a refusal the page has no text for shows the general reason");
  check(i18n.duration(75) === "1 min 15 s" && i18n.duration(4000) === "1 h 6 min", "times left", i18n.duration(75));
  const ja = pageWith(["ja"]).i18n;
  ja.init();
  check(ja.meaning("Error!  ファイルが存在しません。") === "", "Japanese: the console's lines stand as they are");
  check(ja.reason(3, { kind: 3, path: "voices.cue", file: "VOICES.BIN" }).includes(".cueシートと一緒にVOICES.BINを選択して"), "Japanese: the refusal names the file too",
        ja.reason(3, { kind: 3, path: "voices.cue", file: "VOICES.BIN" }));
  // Every number the page may meet has a text in every language.
  for (const code of [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30]) {
    check(ja.reason(code, { kind: 1, path: "x", file: "f", folder: "d", line: 2, track: 3, mode: "3" }) !== ja.t("reason.unknown") &&
          !/\{\w+\}/.test(ja.reason(code, { kind: 1, path: "x", file: "f", folder: "d", line: 2, track: 3, mode: "3" })), `refusal ${code}: a text with every mark filled`);
  }
}

console.log(failures === 0 ? "all passed" : failures + " failed");
process.exit(failures === 0 ? 0 : 1);
