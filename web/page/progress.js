// The pass's progress, its time left and its summary, in the status line.

var statusEl = $("status");
var progress = /** @type {HTMLProgressElement} */ ($("progress"));
var timeLeft = $("time-left");

var listed = []; // { name, size } of the voice files the pass goes through
var listedTotal = 0;
var filesDone = 0, bytesDone = 0, readAtLastFile = 0, readNow = 0;
var failedFiles = {};

// The status and the save's status are kept as how to word them, so that
// a switch of language words them again.
var statusNow = function () { return say("nothing"); };
function setStatus(words) {
  statusNow = words;
  statusEl.textContent = words();
}

// A pass that takes long says how long it will still take, from its pace
// so far; a short one never does.
var runStarted = 0;
var timeLeftNow = function () { return ""; };
function showTimeLeft(bytes) {
  var spent = performance.now() - runStarted;
  if (document.body.getAttribute("data-state") !== "running" || spent < LONG || listedTotal === 0) {
    timeLeftNow = function () { return ""; };
  } else if (bytes <= 0) {
    timeLeftNow = function () { return say("timeUnknown"); };
  } else {
    var left = ((listedTotal - Math.min(bytes, listedTotal)) * spent) / bytes / 1000;
    timeLeftNow = function () { return say("timeLeft", { time: vvI18n.duration(left) }); };
  }
  timeLeft.textContent = timeLeftNow();
}

function showProgress() {
  var current = filesDone < listed.length ? listed[filesDone].size : 0;
  var bytes = bytesDone + Math.min(current, Math.max(0, readNow - readAtLastFile));
  progress.max = Math.max(listedTotal, 1);
  progress.value = Math.min(bytes, listedTotal);
  var marks = { done: filesDone, files: listed.length, read: bytes, total: listedTotal, wavs: live };
  setStatus(function () {
    return say("progress", { done: count(marks.done), files: count(marks.files), read: mib(marks.read),
                             total: mib(marks.total), wavs: count(marks.wavs) });
  });
  showTimeLeft(bytes);
}

// The end of a pass: the voice files that failed, the clips extracted, and
// the bytes the reads really took in (a file refused unread counts none).
function showSummary() {
  var marks = { files: listed.length, failed: Object.keys(failedFiles).length, clips: live, read: readNow };
  document.body.setAttribute("data-summary", JSON.stringify(marks));
  setStatus(function () {
    var words = { files: count(marks.files), failed: count(marks.failed), clips: count(marks.clips), read: mib(marks.read) };
    return say(marks.failed > 0 ? "summary" : "summaryAllRead", words) + say("finished");
  });
}

function fileDone(ok) {
  if (!ok) failedFiles[filesDone] = true;
  if (filesDone < listed.length) bytesDone += listed[filesDone].size;
  filesDone++;
  readAtLastFile = readNow;
  if (!ok) queueRender();
}
