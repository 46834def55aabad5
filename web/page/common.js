// What every part of the page uses: its texts and its elements by id.
//
// The page's parts (web/page/*.js) are classic scripts that the build joins,
// in the order web/CMakeLists.txt lists them, into one function in page.js:
// their top-level names are shared among them and reach no other script.
// The page's texts are the language tables' (web/lang/, through
// web/i18n.js): say(key, marks) fills one in, in the chosen language.
function say(key, values) { return vvI18n.t(key, values); }

var $ = function (id) { return document.getElementById(id); };

var LONG = 3000; // ms: a pass or a save that takes longer says how long it will still take

/** @param {number} n bytes */
function mib(n) { return vvI18n.bytes(n); }
/** @param {number} n a count, grouped as the language groups digits */
function count(n) { return vvI18n.count(n); }
