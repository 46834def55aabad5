// The clip list: rows near the screen only, and its keys.

var box = $("clips");
var space = $("clips-space");
var filter = /** @type {HTMLInputElement} */ ($("filter"));
var clipCount = $("clip-count");

var ROW = 40; // px, every row alike
var rows = []; // { file } headings and { id } clips, as the list shows them
var rowsStale = false;
var lastFileRow = -1;
var shown = new Map(); // row number -> its element
var current = -1; // the clip in the player

function matches(c) {
  var f = filter.value.trim().toLowerCase();
  return !c.gone && (f === "" || c.name.toLowerCase().indexOf(f) >= 0);
}

function addRowFor(c) {
  if (!matches(c)) return;
  if (c.file !== lastFileRow) {
    rows.push({ file: c.file });
    lastFileRow = c.file;
  }
  rows.push({ id: c.id });
}

function rebuildRows() {
  rows = [];
  lastFileRow = -1;
  clips.forEach(function (c) { if (c) addRowFor(c); });
  rowsStale = false;
  headings = headingsAt = 0;
  shown.forEach(function (el) { el.remove(); });
  shown.clear();
}

var renderQueued = false;
function queueRender() {
  if (renderQueued) return;
  renderQueued = true;
  requestAnimationFrame(function () {
    renderQueued = false;
    render();
  });
}

// The waveform: 160 columns of lowest then highest samples, in eighths of
// their range (c.waves, a batch's, at c.wave).
var COLUMNS = 160;
// The colour is the style sheet's (light or dark, as the system asks).
var waveColour = "";
function drawWave(canvas, c) {
  var ctx = canvas.getContext("2d");
  var h = canvas.height, w = c.waves, at = c.wave;
  if (!waveColour) waveColour = getComputedStyle(document.documentElement).getPropertyValue("--vv-wave").trim() || "#0b57d0";
  ctx.fillStyle = waveColour;
  for (var x = 0; x < COLUMNS; x++) {
    var y0 = Math.round((1 - (w[at + COLUMNS + x] + 1) / 128) * h / 2);
    var y1 = Math.round((1 - w[at + x] / 128) * h / 2);
    ctx.fillRect(x, y0, 1, Math.max(1, y1 - y0));
  }
}

// One focusable element a row: the clip's button, which plays it.
function makeRow(r) {
  var el = document.createElement("div");
  el.className = "row";
  el.setAttribute("role", "listitem");
  if (r.file !== undefined) {
    el.classList.add("file");
    el.setAttribute("data-file", listed[r.file] ? listed[r.file].name : "");
    el.textContent = (listed[r.file] ? listed[r.file].name : "") + (failedFiles[r.file] ? say("failedFile") : "");
    return el;
  }
  var c = clips[r.id];
  el.setAttribute("data-name", c.name);
  el.setAttribute("data-id", String(c.id));
  var b = document.createElement("button");
  b.type = "button";
  b.textContent = c.name;
  b.setAttribute("aria-label", say("play", { name: c.name }));
  var len = document.createElement("span");
  len.className = "len";
  if (c.secs >= 0) len.textContent = say("clipLength", { t: vvI18n.clipLength(c.secs) });
  el.appendChild(b);
  el.appendChild(len);
  if (c.wave >= 0) {
    var canvas = document.createElement("canvas");
    canvas.width = COLUMNS;
    canvas.height = 32;
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", say("waveform", { name: c.name }));
    drawWave(canvas, c);
    el.appendChild(canvas);
  }
  if (c.failed) {
    var bad = document.createElement("span");
    bad.className = "failed";
    bad.textContent = say("failedClip");
    el.appendChild(bad);
  }
  if (c.id === current) el.setAttribute("aria-current", "true");
  return el;
}

// The state a row shows, to tell when its element must be made again.
function rowKey(r) {
  if (r.file !== undefined) return "f" + r.file + (failedFiles[r.file] ? "x" : "");
  var c = clips[r.id];
  return "c" + r.id + (c.failed ? "x" : "") + (r.id === current ? "*" : "");
}

function render() {
  if (rowsStale) rebuildRows();
  space.style.height = rows.length * ROW + "px";
  var top = box.scrollTop, height = box.clientHeight || 600;
  var first = Math.max(0, Math.floor(top / ROW) - 8);
  var last = Math.min(rows.length, Math.ceil((top + height) / ROW) + 8);
  var focused = -1;
  shown.forEach(function (el, n) {
    if (n < first || n >= last || el.getAttribute("data-key") !== rowKey(rows[n])) {
      // Focus stays on the list when its row goes, and comes back to the
      // row when it is only drawn again.
      if (el.contains(document.activeElement)) {
        focused = n;
        box.focus({ preventScroll: true });
      }
      el.remove();
      shown.delete(n);
    }
  });
  for (var n = first; n < last; n++) {
    if (shown.has(n)) continue;
    var el = makeRow(rows[n]);
    el.style.top = n * ROW + "px";
    el.setAttribute("data-row", String(n));
    el.setAttribute("data-key", rowKey(rows[n]));
    // In the order of the rows, which is the order Tab goes through them.
    /** @type {{ n: number, el: HTMLElement } | null} */
    var after = null;
    shown.forEach(function (other, m) { if (m > n && (after === null || m < after.n)) after = { n: m, el: other }; });
    space.insertBefore(el, after ? after.el : null);
    shown.set(n, el);
    if (n === focused && el.querySelector("button")) el.querySelector("button").focus({ preventScroll: true });
  }
  clipCount.textContent = clips.length ? say("clipCount", { shown: count(rows.length - countHeadings()), all: count(live + failedClips) }) : "";
}

var headings = 0, headingsAt = 0;
function countHeadings() {
  for (; headingsAt < rows.length; headingsAt++) if (rows[headingsAt].file !== undefined) headings++;
  return headings;
}

box.tabIndex = -1;
box.addEventListener("scroll", queueRender, { passive: true });
window.addEventListener("resize", queueRender);
filter.addEventListener("input", function () {
  rowsStale = true;
  headings = headingsAt = 0;
  box.scrollTop = 0;
  queueRender();
});
space.addEventListener("click", function (e) {
  var at = /** @type {Element} */ (e.target);
  var row = at.closest(".row[data-id]");
  if (row && at.closest("button")) play(Number(row.getAttribute("data-id")));
});

// The list by keyboard: each clip row is one Tab stop, its button, which
// plays the clip with Enter or Space; S saves the clip; the arrows, Page
// Up and Down, Home and End move between the clip rows, drawing them as
// they come into view. The skip link before the list passes over it.
function clipRowFrom(n, step) {
  for (; n >= 0 && n < rows.length; n += step) if (rows[n].id !== undefined) return n;
  return -1;
}

function focusRow(n) {
  if (n < 0) return;
  var top = n * ROW;
  if (top < box.scrollTop) box.scrollTop = top;
  else if (top + ROW > box.scrollTop + box.clientHeight) box.scrollTop = top + ROW - box.clientHeight;
  render();
  var el = shown.get(n);
  var b = el && el.querySelector("button");
  if (b) b.focus({ preventScroll: true });
}

// Focuses clip id's row, wherever it is in the list.
/** @param {number} id */
function focusClip(id) {
  if (rowsStale) rebuildRows();
  for (var n = 0; n < rows.length; n++) {
    if (rows[n].id === id) {
      focusRow(n);
      return;
    }
  }
}

// The player's keys are told beside the list's.
var playerKeys = document.createElement("p");
playerKeys.id = "player-keys";
playerKeys.className = "hint";
playerKeys.setAttribute("data-i18n", "stopKey");
$("clip-keys").after(playerKeys);
box.setAttribute("aria-describedby", "clip-keys player-keys");

space.addEventListener("keydown", function (e) {
  var row = /** @type {Element} */ (e.target).closest(".row[data-id]");
  if (!row || e.altKey || e.ctrlKey || e.metaKey) return;
  var n = Number(row.getAttribute("data-row"));
  var page = Math.max(1, Math.floor(box.clientHeight / ROW) - 1);
  var to;
  if (e.key === "ArrowDown") to = clipRowFrom(n + 1, 1);
  else if (e.key === "ArrowUp") to = clipRowFrom(n - 1, -1);
  else if (e.key === "PageDown") to = clipRowFrom(Math.min(rows.length - 1, n + page), -1);
  else if (e.key === "PageUp") to = clipRowFrom(Math.max(0, n - page), 1);
  else if (e.key === "Home") to = clipRowFrom(0, 1);
  else if (e.key === "End") to = clipRowFrom(rows.length - 1, -1);
  else if (e.key === "s" || e.key === "S") {
    e.preventDefault();
    saveClip(Number(row.getAttribute("data-id")));
    return;
  } else return;
  e.preventDefault();
  focusRow(to);
});
