// The log view: the console's lines as the worker prints them, drawn near
// the log's end or its scroll, not one node a line.

var log = $("log");

var pending = new Uint8Array(0);
var lines = []; // every line, as text
var LINE = 18; // px, a row of the log's text
// A line wraps where the log is narrower than it and its meaning (a phone's
// width): each line's height is its row's until it is drawn and measured,
// and each line's top is the sum of the heights before it.
/** @type {number[]} */
var heights = [];
/** @type {number[]} */
var tops = [0];
var topsFrom = 0; // the first line whose top is stale
var logSpace = document.createElement("div");
logSpace.className = "log-space";
log.appendChild(logSpace);
var logShown = new Map(); // line number -> its element
var logFollows = true; // the log stays at its end until scrolled up

// A line's meaning is looked up when the line is first shown, once per
// distinct text: a disc's thousands of lines are never all looked up.
// The language's table tells whether the meanings are shown at all.
var meanings = Object.create(null);
function meaningOf(line) { return vvI18n.meaning(line); }

// The console's texts are Shift-JIS, but the names in them are the
// picked files' and the disc's own, which reach the core as UTF-8 (a
// folder's names, a Joliet tree's). A name stands after the line's first
// "> " (the results, the done lines, the reader's not-found line); it is
// shown as UTF-8 where its bytes are that, else as Shift-JIS (the bytes of
// a primary tree's names). ">" and " " are never the second byte of a
// Shift-JIS character, so the split cannot fall inside one.
var sjis = new TextDecoder("shift_jis");
var utf8 = new TextDecoder("utf-8", { fatal: true });
function lineText(bytes) {
  var at = -1;
  for (var i = 0; i + 1 < bytes.length; i++) {
    if (bytes[i] === 0x3e && bytes[i + 1] === 0x20) {
      at = i + 2;
      break;
    }
  }
  if (at < 0) return sjis.decode(bytes);
  var name = bytes.subarray(at), shown;
  try {
    shown = utf8.decode(name);
  } catch (e) {
    shown = sjis.decode(name);
  }
  return sjis.decode(bytes.subarray(0, at)) + shown;
}

function addLine(text) {
  lines.push(text);
  heights.push(LINE);
  tops.push(tops[tops.length - 1] + LINE);
  var result = /^(Success|Failure) > /.exec(text);
  if (result) fileDone(result[1] === "Success");
}

function lineElement(n) {
  var text = lines[n];
  var span = document.createElement("span");
  span.className = "line";
  span.setAttribute("data-n", String(n));
  span.style.top = tops[n] + "px";
  span.textContent = text;
  if (text) {
    var meaning = meanings[text] !== undefined ? meanings[text] : (meanings[text] = meaningOf(text));
    if (meaning) {
      span.title = meaning;
      span.setAttribute("data-meaning", meaning);
    }
  }
  return span;
}

function settleTops() {
  for (var n = topsFrom; n < lines.length; n++) tops[n + 1] = tops[n] + heights[n];
  topsFrom = lines.length;
}

// The first line whose bottom is below y.
function lineBelow(y) {
  var lo = 0, hi = lines.length;
  while (lo < hi) {
    var mid = (lo + hi) >> 1;
    if (tops[mid + 1] <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function drawLines() {
  settleTops();
  logSpace.style.height = tops[lines.length] + "px";
  if (logFollows) log.scrollTop = log.scrollHeight;
  var top = log.scrollTop, height = log.clientHeight || 320;
  var first = Math.max(0, lineBelow(top) - 10);
  var last = Math.min(lines.length, lineBelow(top + height) + 11);
  logShown.forEach(function (el, n) {
    if (n < first || n >= last) {
      el.remove();
      logShown.delete(n);
    }
  });
  // The lines drawn are one run of the log, kept in its order in the
  // document, so that a selection across them runs in the log's order.
  /** @type {Element | null} */
  var before = logSpace.firstElementChild;
  for (var n = first; n < last; n++) {
    var el = logShown.get(n);
    if (!el) {
      el = lineElement(n);
      logSpace.insertBefore(el, before);
      logShown.set(n, el);
    } else {
      before = el.nextElementSibling;
    }
  }
  // The drawn lines as they wrapped: a changed height moves every line after it.
  var moved = false;
  logShown.forEach(function (el, n) {
    var h = Math.max(LINE, el.offsetHeight);
    if (h !== heights[n]) {
      heights[n] = h;
      topsFrom = Math.min(topsFrom, n);
      moved = true;
    }
  });
  if (!moved) return false;
  settleTops();
  logShown.forEach(function (el, n) { el.style.top = tops[n] + "px"; });
  logSpace.style.height = tops[lines.length] + "px";
  return true;
}

function renderLog() {
  // Lines measured taller than a row move the window: drawn again until it stands.
  for (var round = 0; round < 4 && drawLines(); round++);
  if (logFollows) log.scrollTop = log.scrollHeight;
}

// A new width wraps the lines anew: each is a row again until drawn.
var logWidth = 0;
new ResizeObserver(function () {
  if (log.clientWidth === logWidth) return;
  logWidth = log.clientWidth;
  for (var n = 0; n < heights.length; n++) heights[n] = LINE;
  topsFrom = 0;
  queueLog();
}).observe(log);

// A new pass's log: empty, at its end.
function forgetLines() {
  pending = new Uint8Array(0);
  lines = [];
  heights = [];
  tops = [0];
  topsFrom = 0;
  logShown.forEach(function (el) { el.remove(); });
  logShown.clear();
  logFollows = true;
  queueLog();
}

var logQueued = false;
function queueLog() {
  if (logQueued) return;
  logQueued = true;
  requestAnimationFrame(function () {
    logQueued = false;
    renderLog();
  });
}

log.addEventListener("scroll", function () {
  logFollows = log.scrollTop + log.clientHeight >= log.scrollHeight - LINE;
  queueLog();
}, { passive: true });

function takeBytes(bytes) {
  var all = new Uint8Array(pending.length + bytes.length);
  all.set(pending);
  all.set(bytes, pending.length);
  var from = 0;
  for (var i = 0; i < all.length; i++) {
    if (all[i] === 0x0a) {
      addLine(lineText(all.subarray(from, i)));
      from = i + 1;
    }
  }
  pending = all.slice(from);
  queueLog();
}

// Lines from..to - 1 of the log as text, each with its line break: the
// console's lines as it printed them (decoded), and the page's own.
/** @param {number} [from] @param {number} [to] */
function logText(from, to) {
  return lines.slice(from || 0, to === undefined ? lines.length : to).map(function (l) { return l + "\n"; }).join("");
}

// For automation and the browser's console: the whole log.
window.vvPageLog = function () { return logText(); };
