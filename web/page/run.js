// The run: a worker started over the picked files, what it says, and its end.

var runCancel = /** @type {HTMLButtonElement} */ ($("run-cancel"));
/** @type {Worker | null} */
var worker = null;
var run = 0; // counts the runs: answers of an earlier run's worker are ignored

// The next pick's worker, started and its core compiled ahead (when the
// page loads, and again once a pass ends or is cancelled), so that a pick
// goes straight to reading. Its "ready" is kept until the pick takes it.
/** @type {{ w: Worker, ready: boolean } | null} */
var spareWorker = null;
function startWorker() {
  var src = "(" + vvWorkerMain.toString() + ")();";
  var url = URL.createObjectURL(new Blob([src], { type: "text/javascript" }));
  var s = { w: new Worker(url), ready: false };
  URL.revokeObjectURL(url);
  s.w.onmessage = function (e) { if (e.data && e.data.type === "ready") s.ready = true; };
  // One that fails to start is dropped: the pick starts its own, which says why.
  s.w.onerror = function () {
    if (spareWorker === s) spareWorker = null;
    s.w.terminate();
  };
  return s;
}
function warmWorker() {
  if (!spareWorker) spareWorker = startWorker();
}

// Ends what the page holds of a run: its worker, its clips and their
// list, its save; the log too unless keepLog.
function clearRun(keepLog) {
  run++;
  if (saving) saving.cancelled = true;
  if (worker) worker.terminate();
  worker = null;
  dropAsked(say("cancelled"));
  letGo();
  showPlayer(false);
  current = -1;
  clips = [];
  byName = {};
  live = failedClips = 0;
  rows = [];
  lastFileRow = -1;
  headings = headingsAt = 0;
  shown.forEach(function (el) { el.remove(); });
  shown.clear();
  if (!keepLog) {
    listed = [];
    listedTotal = 0;
    failedFiles = {};
    filesDone = bytesDone = readAtLastFile = readNow = 0;
    forgetLines();
    logAll = false;
    setLogToolsSaid(function () { return ""; });
  }
  setSaveStatus(function () { return ""; });
  document.body.removeAttribute("data-saved");
  saveAll.disabled = saveFolder.disabled = true;
  runCancel.hidden = true;
  timeLeft.textContent = "";
  timeLeftNow = function () { return ""; };
  queueRender();
}

/**
 * @param {"done" | "failed"} state
 * @param {number} exitStatus the console's
 * @param {(() => string) | null} [reason] why nothing could be read, in words
 */
function finish(state, exitStatus, reason) {
  if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
  setTimeout(warmWorker, 0);
  document.body.setAttribute("data-exit", String(exitStatus));
  document.body.setAttribute("data-clips", String(live));
  saveAll.disabled = saveFolder.disabled = live === 0 || saving !== null;
  runCancel.hidden = true;
  document.body.setAttribute("data-state", state);
  timeLeft.textContent = "";
  timeLeftNow = function () { return ""; };
  if (state === "done") showSummary();
  if (state === "failed") setStatus(reason || function () { return say("failedRun"); });
  statusEl.removeAttribute("aria-busy");
  queueRender();
}

// Stops a pass: its worker ends at once, wherever the core is, and with
// it the clips it could make again; the log so far stays.
function cancelRun() {
  if (document.body.getAttribute("data-state") !== "running") return;
  var marks = { done: count(filesDone), files: count(listed.length) };
  if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
  // The log keeps the lines so far, which tell of clips: it says last that
  // none of them is kept.
  addLine(say("runCancelledLog", marks));
  queueLog();
  clearRun(true);
  document.body.removeAttribute("data-exit");
  document.body.setAttribute("data-state", "cancelled");
  statusEl.removeAttribute("aria-busy");
  setStatus(function () { return say("runCancelled", marks); });
  warmWorker();
}
runCancel.addEventListener("click", cancelRun);

// Why nothing could be read, in the page's words: the core's refusal
// (the worker's paths given as the picked names), or what the pick lacked.
/**
 * @param {Refusal | null} refusal
 * @param {{ files: PickedFile[], drive: string, folder: string }} pick
 * @returns {(() => string) | null}
 */
function reasonOf(refusal, pick) {
  if (!refusal) return null;
  var f = refusal;
  var shown = function (p) {
    if (!p || p === "/in" || p === "/in/") return pick.folder;
    return p.indexOf("/in/") === 0 ? p.slice(4) : p;
  };
  var hasSnd = pick.files.some(function (x) { return isSnd(x.path); });
  return function () {
    if (f.why === 10 && pick.files.length === 0) return say("reason.emptyFolder");
    if (f.why === 10 && pick.drive === "" && pick.folder === "") return say("reason.noSndPicked");
    if (f.why === 1 && pick.files.length > 1 && !hasSnd) return say("reason.noSndPicked");
    var folder = f.why === 10 && pick.drive !== "" ? pick.drive : shown(f.folder);
    if (folder && folder.slice(-1) === "/") folder = folder.slice(0, -1);
    return vvI18n.reason(f.why, { kind: f.kind, path: shown(f.path) || pick.drive, file: f.file, folder: folder,
                                  line: f.line, track: f.track, mode: f.mode });
  };
}

// picked: [{ path, blob }]; folder: the picked folder's own name ("" for
// files, or where the browser tells none).
/** @param {PickedFile[]} picked @param {boolean} wasFolder @param {string} folderName */
function start(picked, wasFolder, folderName) {
  clearRun(false);
  // A pick of no files (a cancelled dialog) changes nothing, but an empty
  // folder is run as the console runs an empty drive.
  if (picked.length === 0 && !wasFolder) {
    document.body.setAttribute("data-state", "idle");
    setStatus(function () { return say("nothing"); });
    return;
  }
  var mine = run;
  document.body.removeAttribute("data-reason");
  document.body.removeAttribute("data-summary");
  document.body.setAttribute("data-state", "running");
  runCancel.hidden = false;
  runStarted = performance.now();
  var drive = chooseDrive(picked, wasFolder);
  var pick = { files: picked, drive: drive, folder: folderName || "" };
  var refusal = null;
  // While busy the status changes with every piece read: a screen reader
  // is told only where it ends.
  statusEl.setAttribute("aria-busy", "true");
  setStatus(function () {
    return say("reading", { what: drive !== "" ? drive : pick.folder !== "" ? pick.folder : say("readingFiles", { n: picked.length }) });
  });
  var taken = spareWorker || startWorker();
  spareWorker = null;
  var w = taken.w;
  worker = w;
  var ended = false;
  w.onmessage = function (e) {
    if (mine !== run) return;
    /** @type {FromWorker} */
    var m = e.data;
    if (m.type === "got" || m.type === "clip") answered(m);
    else if (m.type === "batch") {
      // A clip made again after the pass reads its voice file again: that
      // is no part of the pass's reads, and its status stays the summary.
      if (ended) return;
      if (m.out) takeBytes(m.out);
      readNow = m.read;
      document.body.setAttribute("data-wasm-bytes", String(m.wasm));
      if (m.clips.length > 0) takeClips(m.clips, m.waves);
      showProgress();
    }
    else if (m.type === "ready") tell(w, { type: "run", files: picked, drive: drive });
    else if (m.type === "listed") {
      listed.push({ name: m.name, size: m.size });
      listedTotal += m.size;
    }
    else if (m.type === "listed-all") showProgress();
    else if (m.type === "refused") {
      refusal = m;
      document.body.setAttribute("data-reason", String(m.why));
    }
    else if (m.type === "crashed") {
      if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
      addLine(say("stopped", { why: m.message }));
      queueLog();
    }
    else if (m.type === "finished") {
      ended = true;
      document.body.setAttribute("data-stages", JSON.stringify(m.stages));
      showProgress();
      // The console's exit status: 255 when it could not start or the
      // listing broke off.
      finish(m.status === 2 ? "failed" : "done", m.status === 0 ? 0 : 255, reasonOf(refusal, pick));
    }
  };
  if (taken.ready) w.postMessage({ type: "run", files: picked, drive: drive });
  w.onerror = function (e) {
    if (mine !== run) return;
    dropAsked(say("workerFailed"));
    if (ended) return;
    ended = true;
    var why = e.message || say("workerFailed");
    addLine(say("stopped", { why: why }));
    queueLog();
    finish("failed", 255, function () { return say("stopped", { why: why }); });
  };
}
