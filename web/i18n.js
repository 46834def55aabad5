// The page's language: its texts come from one table per language (web/lang/,
// joined by the build into lang.js as self.vvLang), chosen by the user's
// switch when they made one (remembered in this browser), else by the
// browser's languages, else English. Loading this file changes nothing on the
// page: the page calls vvI18n.init() when it starts.
//
//   vvI18n.init(onChange)       choose, set <html lang>, translate the marked elements
//   vvI18n.t(key, params)       a text, its {name} marks filled from params
//   vvI18n.use(code)            the switch: use code, remember it, translate again
//   vvI18n.meaning(line)        the English meaning to show beside a console line ("" for none)
//   vvI18n.reason(code, fields) the text of one of the core's refusals
//   vvI18n.count(n), .bytes(n), .duration(s), .clipLength(s)  numbers in the language's way
//
// Elements are marked data-i18n="key" (their text) and
// data-i18n-attr="aria-label:key title:key" (attributes).
"use strict";

var vvI18n = (function () {
  var STORE = "vv-lang";
  var FALLBACK = "en";
  var lang = FALLBACK;
  var changed = null;

  function tables() { return self.vvLang || {}; }

  function table(code) { return tables()[code] || tables()[FALLBACK] || {}; }

  // The languages there are: [{ code, name }], each named in itself.
  function languages() {
    return Object.keys(tables()).sort().map(function (code) {
      return { code: code, name: tables()[code]._name || code };
    });
  }

  function remembered() {
    try {
      return self.localStorage ? localStorage.getItem(STORE) : null;
    } catch (e) {
      return null; // storage refused (a page from disk in some browsers, private modes)
    }
  }

  // The first of the browser's languages a table has, by its whole tag
  // ("pt-br") or its language alone ("ja-JP" gives "ja").
  function fromBrowser(wanted) {
    var have = tables();
    for (var i = 0; i < wanted.length; i++) {
      var tag = String(wanted[i]).toLowerCase();
      if (have[tag]) return tag;
      var base = tag.split("-")[0];
      if (have[base]) return base;
    }
    return null;
  }

  function choose() {
    var r = remembered();
    if (r && tables()[r]) return r;
    var wanted = (self.navigator && (navigator.languages || [navigator.language])) || [];
    return fromBrowser(wanted.filter(Boolean)) || (tables()[FALLBACK] ? FALLBACK : Object.keys(tables())[0] || FALLBACK);
  }

  function t(key, params) {
    var own = table(lang), text;
    if (Object.prototype.hasOwnProperty.call(own, key)) text = own[key];
    else if (Object.prototype.hasOwnProperty.call(table(FALLBACK), key)) text = table(FALLBACK)[key];
    else text = key;
    if (!params) return text;
    return String(text).replace(/\{(\w+)\}/g, function (whole, k) {
      return Object.prototype.hasOwnProperty.call(params, k) ? String(params[k]) : whole;
    });
  }

  // Puts text into el. Japanese has no spaces between its words: a <wbr>
  // goes before each word of the language's own segmenter that does
  // not begin in hiragana (a particle, an ending or a helper verb stays with
  // the word before it: a phrase), and the element breaks only there and at
  // punctuation (class "phrased", which the page's sheet gives word-break:
  // keep-all). The text stays the same text. (Chromium's own phrases, its
  // word-break: auto-phrase, which the sheet asks for the texts the page
  // words as it runs, split ".ccd" after its dot.)
  function fill(el, text) {
    var phrased = (table(lang)._lang || lang) === "ja" && typeof Intl !== "undefined" && typeof Intl.Segmenter === "function";
    el.classList.toggle("phrased", phrased);
    if (!phrased) {
      el.textContent = text;
      return;
    }
    el.textContent = "";
    var before = null;
    Array.from(new Intl.Segmenter("ja", { granularity: "word" }).segment(String(text))).forEach(function (s) {
      // After a Japanese comma or full stop a line may always break, also
      // before a "." that would otherwise hold on to it (".cue、.ccd").
      // Katakana after katakana is one loanword the segmenter may cut (アップ|ロード).
      var word = before && before.isWordLike && s.isWordLike && !/^[\u3041-\u309f\u30fc]/.test(s.segment) &&
        !(/[\u30a0-\u30ff]$/.test(before.segment) && /^[\u30a0-\u30ff]/.test(s.segment));
      if (word || (before && /[、。]$/.test(before.segment))) el.appendChild(document.createElement("wbr"));
      el.appendChild(document.createTextNode(s.segment));
      before = s;
    });
  }

  // Translates the marked elements under root (the document by default).
  function apply(root) {
    if (typeof document === "undefined") return;
    root = root || document;
    root.querySelectorAll("[data-i18n]").forEach(function (el) {
      fill(el, t(el.getAttribute("data-i18n")));
    });
    root.querySelectorAll("[data-i18n-attr]").forEach(function (el) {
      el.getAttribute("data-i18n-attr").split(/\s+/).forEach(function (pair) {
        var at = pair.indexOf(":");
        if (at > 0) el.setAttribute(pair.slice(0, at), t(pair.slice(at + 1)));
      });
    });
  }

  function show() {
    if (typeof document === "undefined") return;
    document.documentElement.lang = table(lang)._lang || lang;
    apply(document);
    if (t("title") !== "title") document.title = t("title");
  }

  function init(onChange) {
    changed = onChange || null;
    lang = choose();
    show();
    return lang;
  }

  function use(code) {
    if (!tables()[code]) return lang;
    lang = code;
    try {
      if (self.localStorage) localStorage.setItem(STORE, code);
    } catch (e) {
      // Not remembered; the choice still holds on this page.
    }
    show();
    if (changed) changed(lang);
    return lang;
  }

  // Fills a <select> with the languages and makes it the switch.
  function switcher(select) {
    select.textContent = "";
    languages().forEach(function (l) {
      var o = document.createElement("option");
      o.value = l.code;
      o.textContent = l.name;
      o.lang = tables()[l.code]._lang || l.code;
      select.appendChild(o);
    });
    select.value = lang;
    select.addEventListener("change", function () { use(select.value); });
  }

  // The console's lines stand as they are; where the language's table asks
  // for the English meanings (its _meanings is "en"), the manual's meaning of
  // the line (web/messages_table.py, VV_MESSAGES) goes beside it.
  function meaning(line) {
    if (table(lang)._meanings !== "en" || typeof VV_MESSAGES === "undefined") return "";
    /** @type {{ prefix: string, meaning: string } | null} */
    var best = null;
    VV_MESSAGES.forEach(function (m) {
      if (line.startsWith(m.prefix) && (best === null || m.prefix.length > best.prefix.length)) best = m;
    });
    if (!best) return "";
    // The page's own words, where a line means something else on it.
    var own = table(lang)["meaning." + best.prefix];
    return typeof own === "string" ? own : best.meaning;
  }

  // The core's refusals come as a number with fields (kind, path, file,
  // folder, line, track, mode; disc/disc_refusal.h): each number names a key
  // of the tables, each kind number a "kind." key. The numbers are stable
  // there; a number not here (the drives' own, which the page never meets)
  // shows the general reason. The page passes the picked file's own name as
  // path, not the worker's path of it.
  var REASON_KEYS = {
    1: "notImage", 2: "unreadable", 3: "missingData", 4: "modeNotRead", 5: "malformedLine",
    6: "damaged", 7: "noDataTrack", 8: "noVolume", 9: "chd", 10: "noSnd", 11: "notFound", 20: "unlisted",
    22: "chdParent", 23: "chdVersion", 24: "chdHardDisk", 25: "chdLaserdisc", 26: "chdGdrom",
    27: "chdCodec", 28: "chdDamaged", 29: "chdShort", 30: "chdUnbuilt",
  };
  var KIND_KEYS = { 1: "iso", 2: "raw", 3: "cue", 4: "ccd", 5: "mds", 6: "nrg", 7: "chd", 8: "folder" };
  // What to pick a missing data file with, by the kind that names it.
  var SHEET_OF_KIND = { cue: "sheet.cue", ccd: "sheet.ccd", mds: "sheet.mds" };

  function reason(code, fields) {
    var key = typeof code === "string" ? code : REASON_KEYS[code];
    var f = Object.assign({}, fields || {});
    var kindKey = typeof f.kind === "number" ? KIND_KEYS[f.kind] : f.kind;
    if (kindKey) {
      f.kind = t("kind." + kindKey);
      if (f.sheet === undefined && SHEET_OF_KIND[kindKey]) f.sheet = t(SHEET_OF_KIND[kindKey]);
    }
    if (f.sheet === undefined) f.sheet = f.kind;
    if (key === "damaged" && f.file) key = "damagedFile";
    return key ? t("reason." + key, f) : t("reason.unknown");
  }

  // Numbers as the chosen language groups them ("25,600"), with the given
  // count of decimals; one formatter a language and a count of decimals.
  var formats = {};
  function number(n, decimals) {
    var d = decimals || 0;
    var key = lang + "/" + d;
    if (!formats[key]) {
      try {
        formats[key] = new Intl.NumberFormat(table(lang)._lang || lang,
                                             { minimumFractionDigits: d, maximumFractionDigits: d });
      } catch (e) {
        formats[key] = { format: function (x) { return Number(x).toFixed(d); } };
      }
    }
    return formats[key].format(n);
  }

  // A count (of files, clips, ...) as the chosen language writes it.
  function count(n) { return number(n, 0); }

  // A count of bytes as the page shows it ("2,048.1 MiB").
  function bytes(n) {
    if (n < 1024) return number(n) + " B";
    if (n < 1024 * 1024) return number(n / 1024, 1) + " KiB";
    if (n < 1024 * 1024 * 1024) return number(n / 1048576, 1) + " MiB";
    return number(n / 1073741824, 2) + " GiB";
  }

  // A clip's length as m:ss.cc (h:mm:ss.cc from an hour), to the hundredth.
  function clipLength(seconds) {
    var cs = Math.round(Math.max(0, seconds) * 100);
    var two = function (v) { return (v < 10 ? "0" : "") + v; };
    var s = Math.floor(cs / 100) % 60, m = Math.floor(cs / 6000) % 60, h = Math.floor(cs / 360000);
    var tail = two(s) + "." + two(cs % 100);
    return h > 0 ? h + ":" + two(m) + ":" + tail : m + ":" + tail;
  }

  // A time left, in whole seconds, as words of the language.
  function duration(seconds) {
    var s = Math.max(0, Math.round(seconds));
    if (s < 60) return t("seconds", { s: s });
    if (s < 3600) return t("minutesSeconds", { m: Math.floor(s / 60), s: s % 60 });
    return t("hoursMinutes", { h: Math.floor(s / 3600), m: Math.floor((s % 3600) / 60) });
  }

  return {
    init: init, t: t, use: use, apply: apply, switcher: switcher, languages: languages,
    lang: function () { return lang; }, meaning: meaning, reason: reason, bytes: bytes, duration: duration,
    count: count, clipLength: clipLength,
    fromBrowser: fromBrowser, REASON_KEYS: REASON_KEYS, KIND_KEYS: KIND_KEYS,
  };
})();
