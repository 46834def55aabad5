// Saving all: piece by piece, as the WAVs are made again.

var saveAll = /** @type {HTMLButtonElement} */ ($("save-all"));
var saveFolder = /** @type {HTMLButtonElement} */ ($("save-folder"));
var saveCancel = /** @type {HTMLButtonElement} */ ($("save-cancel"));
var saveStatus = $("save-status");
var saveProgress = /** @type {HTMLProgressElement} */ ($("save-progress"));

/** @type {() => string} */
var saveStatusNow = function () { return ""; };
/** @param {() => string} words how to word it, in the language of the moment */
function setSaveStatus(words) {
  saveStatusNow = words;
  saveStatus.textContent = words();
}

var PIECE = 4 << 20; // bytes asked of the worker at a time

/**
 * Where a save goes: its kind and name (the file's, the download's or the
 * folder's), what its clips are written through, and how it is given up.
 * @typedef {{ kind: SinkKind, name: string, writer: EntryWriter, abort(): Promise<void> }} SaveTarget
 * @typedef {{ cancelled: boolean, run: number, target: SaveTarget | null,
 *             done: number, all: number, last: string }} SaveJob
 */

/** @type {SaveJob | null} */
var saving = null;

/** @param {boolean} on */
function setSaving(on) {
  saveCancel.hidden = !on;
  saveProgress.hidden = !on;
  saveAll.disabled = saveFolder.disabled = on || live === 0;
}

// Writes every clip through w: asks the worker for the WAVs in order, a
// piece ahead of what is being written, so making and writing overlap.
// A clip that cannot be made again is marked failed and left out. job
// counts the clips written whole as it goes (done, and the last one's name).
/** @param {EntryWriter} w @param {SaveJob} job @returns {Promise<number>} */
async function writeAll(w, job) {
  var list = clips.filter(function (c) { return !c.gone && !c.failed; });
  var total = list.reduce(function (s, c) { return s + c.size; }, 0);
  var written = 0, shownAt = 0, began = performance.now();
  job.all = list.length;
  saveProgress.max = Math.max(total, 1);
  saveProgress.value = 0;
  var next = { from: 0, off: 0 };
  // Two buffers go back and forth: the worker fills one while the other is
  // written, and a written one goes back with the next request: every
  // write of it has resolved by then, and a sink keeps no view of it past
  // its write (web/page/sink.js).
  /** @type {ArrayBuffer | null} */
  var spare = null;
  /** @param {{ from: number, off: number }} at @returns {Promise<GotAnswer>} */
  var askFor = function (at) {
    var given = spare;
    spare = null;
    return ask({ type: "get", from: at.from, off: at.off, max: PIECE, spare: given }, given ? [given] : []);
  };
  var ahead = clips.length > 0 ? askFor(next) : null;
  var openId = -1;
  while (ahead) {
    var m = await ahead;
    if (job.cancelled) throw new Error(say("cancelled"));
    var segs = m.segs;
    var lastSeg = segs[segs.length - 1];
    if (lastSeg.ok && !lastSeg.end) next = { from: lastSeg.id, off: lastSeg.off + lastSeg.len };
    else next = { from: lastSeg.id + 1, off: 0 };
    ahead = next.from < clips.length ? askFor(next) : null;
    for (var i = 0; i < segs.length; i++) {
      var s = segs[i], c = clips[s.id];
      if (!s.ok) {
        // Its bytes have begun: the archive cannot be made whole.
        if (openId === s.id) throw new Error(say("clipFailed", { name: c.name }));
        markFailed(s.id);
        continue;
      }
      if (c.gone || c.failed) continue;
      if (s.off === 0) {
        await w.begin(c.name, c.size, c.crc);
        openId = s.id;
      }
      await w.write(m.bytes.subarray(s.at, s.at + s.len));
      written += s.len;
      if (s.end) {
        await w.end();
        openId = -1;
        job.done++;
        job.last = c.name;
      }
      if (job.cancelled) throw new Error(say("cancelled"));
    }
    // The piece is written: its buffer serves the request after next.
    if (m.bytes) spare = /** @type {ArrayBuffer} */ (m.bytes.buffer);
    if (performance.now() - shownAt > 100) {
      shownAt = performance.now();
      saveProgress.value = written;
      var marks = { done: job.done, all: list.length, bytes: written, spent: shownAt - began };
      setSaveStatus(function () {
        var words = { done: count(marks.done), all: count(marks.all), bytes: mib(marks.bytes) };
        if (marks.spent < LONG || marks.bytes === 0) return say("saving", words);
        var time = vvI18n.duration(((total - marks.bytes) * marks.spent) / marks.bytes / 1000);
        return say("savingTimeLeft", Object.assign({ time: time }, words));
      });
    }
  }
  await w.finish();
  saveProgress.value = saveProgress.max;
  return job.done;
}

// What a save that did not end whole leaves, in words: where it went and
// which clips are in it.
/** @param {SaveJob} job @returns {string} */
function savedSoFar(job) {
  var t = job.target;
  if (!t) return "";
  var words = { name: t.name, done: count(job.done), all: count(job.all), last: job.last };
  if (t.kind === "folder") return say(job.done > 0 ? "keptFolder" : "keptFolderNone", words);
  if (t.kind === "file") return say("keptFile", words);
  if (t.kind === "download") return say("keptDownload", words);
  return say("keptNothing", words);
}

/** @param {() => Promise<SaveTarget | null>} open */
async function saveWith(open) {
  if (saving) return;
  /** @type {SaveJob} */
  var job = { cancelled: false, run: run, target: null, done: 0, all: 0, last: "" };
  saving = job;
  setSaving(true);
  setSaveStatus(function () { return ""; });
  try {
    var target = await open();
    if (!target) return;
    job.target = target;
    var done = await writeAll(target.writer, job);
    if (job.run !== run) return;
    // Every clip left out, whether found failed now or before.
    var failedNow = failedClips;
    setSaveStatus(function () {
      var words = { done: count(done), name: target.name };
      var text = target.kind === "folder" ? say("savedFolder", words)
        : target.kind === "download" ? say("savedDownload", words)
        : say("savedZip", words);
      if (failedNow > 0) text += say("savedFailed", { failed: count(failedNow) });
      return text;
    });
    document.body.setAttribute("data-saved", String(done));
  } catch (e) {
    if (job.target) job.target.abort().catch(function () {});
    // A new pick ended the save: the page's words are of the new pick now.
    if (job.run !== run && !job.cancelled) return;
    var why = (e && e.message) || String(e);
    setSaveStatus(function () {
      return (job.cancelled ? say("cancelled") : say("saveError", { why: why })) + savedSoFar(job);
    });
    document.body.setAttribute("data-saved", "failed");
    document.body.setAttribute("data-saved-whole", String(job.done));
  } finally {
    if (saving === job) saving = null;
    setSaving(false);
  }
}

saveAll.addEventListener("click", function () {
  saveWith(async function () {
    var sink = await zipSink();
    if (!sink) return null;
    var pieces = owned(sink);
    return { kind: sink.kind, name: sink.name, writer: vvZip.writer(pieces), abort: pieces.abort };
  });
});

if (typeof window.showDirectoryPicker === "function") {
  saveFolder.hidden = false;
  saveFolder.addEventListener("click", function () {
    saveWith(async function () {
      var dir;
      try {
        dir = await window.showDirectoryPicker({ mode: "readwrite" });
      } catch (e) {
        return null; // the user cancelled
      }
      var w = folderWriter(dir);
      return { kind: "folder", name: dir.name, writer: w, abort: w.abort };
    });
  });
}

saveCancel.addEventListener("click", function () {
  if (saving) saving.cancelled = true;
});
