// Saving all: piece by piece, as the WAVs are made again.

var saveAll = /** @type {HTMLButtonElement} */ ($("save-all"));
var saveFolder = /** @type {HTMLButtonElement} */ ($("save-folder"));
var saveCancel = /** @type {HTMLButtonElement} */ ($("save-cancel"));
var saveStatus = $("save-status");
var saveProgress = /** @type {HTMLProgressElement} */ ($("save-progress"));

var saveStatusNow = function () { return ""; };
function setSaveStatus(words) {
  saveStatusNow = words;
  saveStatus.textContent = words();
}

var PIECE = 4 << 20; // bytes asked of the worker at a time
var saving = null; // { cancelled, run }

function setSaving(on) {
  saveCancel.hidden = !on;
  saveProgress.hidden = !on;
  saveAll.disabled = saveFolder.disabled = on || live === 0;
}

// Writes every clip through w: asks the worker for the WAVs in order, a
// piece ahead of what is being written, so making and writing overlap.
// A clip that cannot be made again is marked failed and left out.
async function writeAll(w, job) {
  var list = clips.filter(function (c) { return !c.gone && !c.failed; });
  var total = list.reduce(function (s, c) { return s + c.size; }, 0);
  var done = 0, written = 0, shownAt = 0, began = performance.now();
  saveProgress.max = Math.max(total, 1);
  saveProgress.value = 0;
  var next = { from: 0, off: 0 };
  // Two buffers go back and forth: the worker fills one while the other is
  // written, and a written one goes back with the next request.
  var spare = null;
  var askFor = function (at) {
    var msg = { type: "get", from: at.from, off: at.off, max: PIECE, spare: spare };
    spare = null;
    return ask(msg, msg.spare ? [msg.spare] : []);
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
        done++;
      }
      if (job.cancelled) throw new Error(say("cancelled"));
    }
    // The piece is written: its buffer serves the request after next.
    if (m.bytes) spare = m.bytes.buffer;
    if (performance.now() - shownAt > 100) {
      shownAt = performance.now();
      saveProgress.value = written;
      var marks = { done: done, all: list.length, bytes: written, spent: shownAt - began };
      setSaveStatus(function () {
        var words = { done: marks.done, all: marks.all, bytes: mib(marks.bytes) };
        if (marks.spent < LONG || marks.bytes === 0) return say("saving", words);
        words.time = vvI18n.duration(((total - marks.bytes) * marks.spent) / marks.bytes / 1000);
        return say("savingTimeLeft", words);
      });
    }
  }
  await w.finish();
  saveProgress.value = saveProgress.max;
  return done;
}

async function saveWith(open) {
  if (saving) return;
  var job = { cancelled: false, run: run, target: null };
  saving = job;
  setSaving(true);
  setSaveStatus(function () { return ""; });
  try {
    var target = await open();
    if (!target) return;
    job.target = target;
    var before = failedClips;
    var done = await writeAll(target.writer, job);
    if (job.run !== run) return;
    var failedNow = failedClips - before;
    setSaveStatus(function () {
      var text = target.kind === "folder" ? say("savedFolder", { done: done, name: target.name })
        : target.kind === "download" ? say("savedDownload", { done: done })
        : say("savedZip", { done: done, name: target.name });
      if (failedNow > 0) text += say("savedFailed", { failed: failedNow });
      return text;
    });
    document.body.setAttribute("data-saved", String(done));
  } catch (e) {
    if (job.target && job.target.abort) job.target.abort().catch(function () {});
    if (job.run !== run && !job.cancelled) return;
    var why = e.message || String(e);
    setSaveStatus(job.cancelled ? function () { return say("cancelled"); }
      : function () { return say("saveError", { why: why }); });
    document.body.setAttribute("data-saved", "failed");
  } finally {
    if (saving === job) saving = null;
    setSaving(false);
  }
}

// Writes of a few bytes each (a ZIP's headers, short clips) cost a file or
// a download about as much as large ones: they are gathered into pieces.
function gathered(sink) {
  var buf = new Uint8Array(1 << 20), len = 0;
  var flush = async function () {
    if (len === 0) return;
    var out = buf.slice(0, len);
    len = 0;
    await sink.write(out);
  };
  return {
    name: sink.name, kind: sink.kind, abort: sink.abort,
    write: async function (c) {
      if (len + c.length > buf.length) await flush();
      if (c.length >= buf.length) return sink.write(c);
      buf.set(c, len);
      len += c.length;
    },
    close: async function () {
      await flush();
      await sink.close();
    },
  };
}

saveAll.addEventListener("click", function () {
  saveWith(async function () {
    var sink = await zipSink();
    if (!sink) return null;
    sink = gathered(sink);
    return { kind: sink.kind, name: sink.name, writer: zipWriter(sink), abort: sink.abort };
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
