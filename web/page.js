// The page: takes the picked files, runs the core over them in a worker, and
// shows what comes back — the console's lines and the clips, each with its
// length and waveform — and plays and saves the WAVs.
//
// The page holds an index of the clips, never their bytes: a clip's WAV is
// made again by the worker from the picked file when it is played or saved,
// and let go after. So what the page keeps grows with the count of clips
// (a few hundred bytes each), not with the bytes written, and the list shows
// only the rows near the screen.
"use strict";

(function () {
  // The page's texts are the language tables' (web/lang/, through
  // web/i18n.js): say(key, marks) fills one in, in the chosen language.
  function say(key, values) { return vvI18n.t(key, values); }

  var $ = function (id) { return document.getElementById(id); };
  var log = $("log");
  var statusEl = $("status");
  var progress = $("progress");
  var saveAll = $("save-all");
  var saveFolder = $("save-folder");
  var saveCancel = $("save-cancel");
  var saveStatus = $("save-status");
  var saveProgress = $("save-progress");
  var box = $("clips");
  var space = $("clips-space");
  var filter = $("filter");
  var clipCount = $("clip-count");
  var player = $("player");
  var audio = $("audio");
  var nowName = $("now-name");
  var saveOne = $("save-one");

  var timeLeft = $("time-left");
  var runCancel = $("run-cancel");
  var worker = null;
  var run = 0; // counts the runs: answers of an earlier run's worker are ignored

  // --- Choosing what the pass lists -------------------------------------

  // A voice file as the listings see it.
  function isSnd(name) { return /\.snd$/i.test(name); }

  // The sheet-like files that name the image's data files.
  var SHEETS = [/\.cue$/i, /\.ccd$/i, /\.mds$/i];

  // picked: [{ path, blob }] with path relative to the drive root. The drive
  // is the folder of the picked files when a folder or any .SND file was
  // picked (the files of a disc, whatever else came with them); else the
  // picked image: a sheet when there is one, else the largest file.
  function chooseDrive(picked, wasFolder) {
    if (wasFolder || picked.some(function (f) { return isSnd(f.path); })) return "";
    for (var k = 0; k < SHEETS.length; k++) {
      var sheet = picked.find(function (f) { return SHEETS[k].test(f.path) && f.path.indexOf("/") < 0; });
      if (sheet) return sheet.path;
    }
    var best = null;
    picked.forEach(function (f) {
      if (f.path.indexOf("/") < 0 && !isSnd(f.path) && (best === null || f.blob.size > best.blob.size)) best = f;
    });
    return best ? best.path : "";
  }

  // The picked folder is the drive's root: its own name goes from each
  // path (and is kept, to name the folder in what the page says).
  var pickedFolder = "";
  function fromFileList(list, wasFolder) {
    var picked = [];
    pickedFolder = "";
    Array.prototype.forEach.call(list, function (file) {
      var path = file.name;
      if (wasFolder && file.webkitRelativePath) {
        path = vvNames.pathInFolder(file);
        pickedFolder = pickedFolder || vvNames.placeInFolder(file).folder;
      }
      if (path) picked.push({ path: path, blob: file });
    });
    return picked;
  }

  // A dropped folder is read one level deep: only its root is listed. Where
  // the browser gives no entries, the dropped files are taken as they are.
  async function fromDrop(transfer) {
    var items = transfer.items || [];
    var entries = [];
    for (var i = 0; i < items.length; i++) {
      var en = items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
      if (en) entries.push(en);
    }
    if (entries.length === 0) return { picked: fromFileList(transfer.files, false), folder: false };
    var fileOf = function (en) { return new Promise(function (ok, bad) { en.file(ok, bad); }); };
    if (entries.length === 1 && entries[0].isDirectory) {
      var reader = entries[0].createReader();
      var all = [];
      for (;;) {
        var batch = await new Promise(function (ok, bad) { reader.readEntries(ok, bad); });
        if (batch.length === 0) break;
        all = all.concat(batch);
      }
      var picked = [];
      for (var j = 0; j < all.length; j++) {
        if (all[j].isFile) picked.push({ path: all[j].name, blob: await fileOf(all[j]) });
      }
      return { picked: picked, folder: true, name: entries[0].name };
    }
    var files = [];
    for (var k = 0; k < entries.length; k++) {
      if (entries[k].isFile) files.push({ path: entries[k].name, blob: await fileOf(entries[k]) });
    }
    return { picked: files, folder: false };
  }

  // --- The log: the lines near its end or its scroll, not one node a line ------

  var pending = new Uint8Array(0);
  var lines = []; // every line, as text
  var LINE = 18; // px, every line alike (the log does not wrap)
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
    var result = /^(Success|Failure) > /.exec(text);
    if (result) fileDone(result[1] === "Success");
  }

  function lineElement(n) {
    var text = lines[n];
    var span = document.createElement("span");
    span.className = "line";
    span.style.top = n * LINE + "px";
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

  function renderLog() {
    logSpace.style.height = lines.length * LINE + "px";
    if (logFollows) log.scrollTop = log.scrollHeight;
    var top = log.scrollTop, height = log.clientHeight || 320;
    var first = Math.max(0, Math.floor(top / LINE) - 10);
    var last = Math.min(lines.length, Math.ceil((top + height) / LINE) + 10);
    logShown.forEach(function (el, n) {
      if (n < first || n >= last) {
        el.remove();
        logShown.delete(n);
      }
    });
    for (var n = first; n < last; n++) {
      if (logShown.has(n)) continue;
      var el = lineElement(n);
      logSpace.appendChild(el);
      logShown.set(n, el);
    }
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

  // --- Progress -------------------------------------------------------------

  var listed = []; // { name, size } of the voice files the pass goes through
  var listedTotal = 0;
  var filesDone = 0, bytesDone = 0, readAtLastFile = 0, readNow = 0;
  var failedFiles = {};

  function mib(n) { return vvI18n.bytes(n); }

  // The status and the save's status are kept as how to word them, so that
  // a switch of language words them again.
  var statusNow = function () { return say("nothing"); };
  function setStatus(words) {
    statusNow = words;
    statusEl.textContent = words();
  }
  var saveStatusNow = function () { return ""; };
  function setSaveStatus(words) {
    saveStatusNow = words;
    saveStatus.textContent = words();
  }

  // A pass that takes long says how long it will still take, from its pace
  // so far; a short one never does.
  var LONG = 3000; // ms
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
      return say("progress", { done: marks.done, files: marks.files, read: mib(marks.read),
                               total: mib(marks.total), wavs: marks.wavs });
    });
    showTimeLeft(bytes);
  }

  // The end of a pass: the voice files that failed, the clips written, and
  // the bytes the reads really took in (a file refused unread counts none).
  function showSummary() {
    var marks = { files: listed.length, failed: Object.keys(failedFiles).length, clips: live, read: readNow };
    document.body.setAttribute("data-summary", JSON.stringify(marks));
    setStatus(function () {
      var words = { files: marks.files, failed: marks.failed, clips: marks.clips, read: mib(marks.read) };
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

  // --- The index of the clips ------------------------------------------------

  // clips[id]: { id, name, file, size, crc, secs, waves, wave, failed, gone },
  // in the order the pass wrote them (the worker's numbering).
  var clips = [];
  var byName = {};
  var live = 0; // clips that are neither replaced nor failed
  var failedClips = 0;

  function takeClips(list, waves) {
    list.forEach(function (c) {
      c.waves = waves;
      c.failed = false;
      c.gone = false;
      var old = byName[c.name];
      // A later file wrote the same name: the console's folder keeps only
      // the later WAV, and so does the page.
      if (old !== undefined && !clips[old].gone) {
        clips[old].gone = true;
        if (!clips[old].failed) live--;
        rowsStale = true;
      }
      byName[c.name] = c.id;
      clips[c.id] = c;
      live++;
      addRowFor(c);
    });
    queueRender();
  }

  function markFailed(id) {
    var c = clips[id];
    if (!c || c.failed || c.gone) return;
    c.failed = true;
    live--;
    failedClips++;
    queueRender();
  }

  // --- The list: rows near the screen only ---------------------------------------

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
    if (c.secs >= 0) len.textContent = say("clipLength", { s: c.secs.toFixed(2) });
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
      var after = null;
      shown.forEach(function (other, m) { if (m > n && (after === null || m < after.n)) after = { n: m, el: other }; });
      space.insertBefore(el, after ? after.el : null);
      shown.set(n, el);
      if (n === focused && el.querySelector("button")) el.querySelector("button").focus({ preventScroll: true });
    }
    clipCount.textContent = clips.length ? say("clipCount", { shown: rows.length - countHeadings(), all: live + failedClips }) : "";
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
    var row = e.target.closest && e.target.closest(".row[data-id]");
    if (row && e.target.closest("button")) play(Number(row.getAttribute("data-id")));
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

  space.addEventListener("keydown", function (e) {
    var row = e.target.closest && e.target.closest(".row[data-id]");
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

  // --- Asking the worker -------------------------------------------------------------

  var asked = new Map();
  var nextReq = 1;

  function ask(message, transfer) {
    return new Promise(function (ok, bad) {
      if (!worker) {
        bad(new Error(say("workerFailed")));
        return;
      }
      var req = nextReq++;
      message.req = req;
      asked.set(req, { ok: ok, bad: bad });
      worker.postMessage(message, transfer || []);
    });
  }

  function answered(m) {
    var a = asked.get(m.req);
    if (!a) return;
    asked.delete(m.req);
    a.ok(m);
  }

  function dropAsked(why) {
    asked.forEach(function (a) { a.bad(new Error(why)); });
    asked.clear();
  }

  // --- Playing, and saving one clip ------------------------------------------------

  var playing = null; // { id, url }

  function letGo() {
    if (playing) URL.revokeObjectURL(playing.url);
    playing = null;
    audio.removeAttribute("src");
    audio.load();
    saveOne.removeAttribute("href");
  }

  // The WAV of clip id, made again by the worker: its message, or null when
  // the clip is gone, the worker failed, or a new pick came meanwhile.
  async function clipWav(id) {
    var c = clips[id];
    if (!c || c.gone) return null;
    var mine = run;
    var m;
    try {
      m = await ask({ type: "clip", id: id });
    } catch (e) {
      return null;
    }
    return mine === run ? m : null;
  }

  async function play(id) {
    var m = await clipWav(id);
    if (!m) return;
    var c = clips[id];
    letGo();
    current = id;
    queueRender();
    player.hidden = false;
    nowName.textContent = c.name;
    if (!m.blob) {
      markFailed(id);
      nowName.textContent = say("clipFailed", { name: c.name });
      return;
    }
    playing = { id: id, url: URL.createObjectURL(m.blob) };
    audio.src = playing.url;
    saveOne.href = playing.url;
    saveOne.download = c.name;
    player.setAttribute("data-ready", String(id));
    audio.play().catch(function () { /* a player that may not start by itself waits for its button */ });
  }

  // A clip saved on its own, as a download of its WAV.
  async function saveClip(id) {
    var m = await clipWav(id);
    if (!m) return;
    var c = clips[id];
    if (!m.blob) {
      markFailed(id);
      return;
    }
    var a = document.createElement("a");
    a.href = URL.createObjectURL(m.blob);
    a.download = c.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  // --- Saving all: piece by piece, as the WAVs are made again ----------------------

  var PIECE = 4 << 20; // bytes asked of the worker at a time
  var saving = null; // { cancelled, run }

  // Where a ZIP goes, best first: a file the user picks; a download the
  // service worker streams; a Blob built in parts, which the browser may
  // refuse at some size (it is checked before it is offered).
  async function zipSink() {
    if (typeof window.showSaveFilePicker === "function") {
      var handle;
      try {
        handle = await window.showSaveFilePicker({ suggestedName: say("zipName"),
          types: [{ description: "ZIP", accept: { "application/zip": [".zip"] } }] });
      } catch (e) {
        if (e && e.name === "AbortError") return null; // the user cancelled
        throw e;
      }
      var w = await handle.createWritable();
      return { name: handle.name, kind: "file", write: function (c) { return w.write(c); },
               close: function () { return w.close(); }, abort: function () { return w.abort(); } };
    }
    var streamed = await downloadSink(say("zipName"));
    if (streamed) return streamed;
    return blobSink(say("zipName"));
  }

  // A download streamed by the service worker (web/sw.js): it answers a
  // fetch of ./vv-download/<id>/<name> with the bytes posted on a port,
  // asking for each piece as the download takes it. null where there is no
  // such worker (file://, a first visit, a browser without them).
  async function downloadSink(name) {
    var sw = navigator.serviceWorker;
    if (!/^https?:$/.test(location.protocol) || !sw || !sw.controller) return null;
    var ch = new MessageChannel();
    var id = Date.now().toString(36) + Math.random().toString(36).slice(2);
    var credit = 0, waiting = null, gone = null, ready = null;
    var readyP = new Promise(function (ok) { ready = ok; });
    ch.port1.onmessage = function (e) {
      var m = e.data || {};
      if (m.type === "ready") ready(true);
      else if (m.type === "pull") credit++;
      else if (m.type === "cancel") gone = new Error(say("cancelled"));
      if (waiting && (credit > 0 || gone)) {
        var w = waiting;
        waiting = null;
        w();
      }
    };
    sw.controller.postMessage({ type: "vv-download", id: id, name: name }, [ch.port2]);
    var ok = await Promise.race([readyP, new Promise(function (done) { setTimeout(function () { done(false); }, 3000); })]);
    if (!ok) {
      ch.port1.close();
      return null;
    }
    var frame = document.createElement("iframe");
    frame.hidden = true;
    frame.src = "vv-download/" + id + "/" + encodeURIComponent(name);
    document.body.appendChild(frame);
    var drop = function () { setTimeout(function () { frame.remove(); ch.port1.close(); }, 60000); };
    return {
      name: name, kind: "download",
      write: async function (c) {
        while (credit === 0 && !gone) await new Promise(function (w) { waiting = w; });
        if (gone) throw gone;
        credit--;
        var whole = c.byteOffset === 0 && c.byteLength === c.buffer.byteLength;
        var bytes = whole ? c : c.slice();
        ch.port1.postMessage({ type: "chunk", chunk: bytes }, [bytes.buffer]);
      },
      close: async function () { ch.port1.postMessage({ type: "done" }); drop(); },
      abort: async function () { ch.port1.postMessage({ type: "abort" }); drop(); },
    };
  }

  function blobSink(name) {
    var parts = [], size = 0;
    return {
      name: name, kind: "blob",
      write: async function (c) {
        parts.push(new Blob([c]));
        size += c.length;
      },
      close: async function () {
        var blob = new Blob(parts, { type: "application/zip" });
        // A browser that keeps Blobs in memory refuses some past a size, and
        // says so only when they are read: a byte of every part is read.
        try {
          for (var i = 0; i < parts.length; i++) await parts[i].slice(0, 1).arrayBuffer();
          if (blob.size !== size) throw new Error("size");
        } catch (e) {
          parts = null;
          throw new Error(say("tooLarge", { size: mib(size) }));
        }
        parts = null;
        var a = document.createElement("a");
        a.href = URL.createObjectURL(blob);
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
      },
      abort: async function () { parts = null; },
    };
  }

  // A ZIP writer where web/zip.js has none yet: the entries gather as Blobs
  // and the archive is built once whole, then handed to the sink in pieces.
  function zipWriter(sink) {
    if (typeof vvZip.writer === "function") return vvZip.writer(sink);
    var entries = [], open = null;
    return {
      begin: async function (name, size, crc) { open = { name: name, crc: crc, parts: [] }; },
      write: async function (c) { open.parts.push(c.slice()); },
      end: async function () { entries.push({ name: open.name, crc: open.crc, blob: new Blob(open.parts) }); open = null; },
      finish: async function () {
        var zip = vvZip.build(entries);
        for (var at = 0; at < zip.size; at += PIECE) {
          await sink.write(new Uint8Array(await zip.slice(at, at + PIECE).arrayBuffer()));
        }
        await sink.close();
      },
    };
  }

  // Each WAV a file of the picked folder, written as it is made.
  function folderWriter(dir) {
    var w = null;
    return {
      begin: async function (name) {
        var h = await dir.getFileHandle(name, { create: true });
        w = await h.createWritable();
      },
      write: function (c) { return w.write(c); },
      end: async function () { await w.close(); w = null; },
      finish: async function () {},
      abort: async function () { if (w) await w.abort(); w = null; },
    };
  }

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

  // --- The run ------------------------------------------------------------------

  // Ends what the page holds of a run: its worker, its clips and their
  // list, its save; the log too unless keepLog.
  function clearRun(keepLog) {
    run++;
    if (saving) saving.cancelled = true;
    if (worker) worker.terminate();
    worker = null;
    dropAsked(say("cancelled"));
    letGo();
    player.hidden = true;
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
      pending = new Uint8Array(0);
      lines = [];
      logShown.forEach(function (el) { el.remove(); });
      logShown.clear();
      logFollows = true;
      queueLog();
    }
    setSaveStatus(function () { return ""; });
    document.body.removeAttribute("data-saved");
    saveAll.disabled = saveFolder.disabled = true;
    runCancel.hidden = true;
    timeLeft.textContent = "";
    timeLeftNow = function () { return ""; };
    queueRender();
  }

  function finish(state, exitStatus, reason) {
    if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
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
    var marks = { done: filesDone, files: listed.length };
    if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
    clearRun(true);
    document.body.removeAttribute("data-exit");
    document.body.setAttribute("data-state", "cancelled");
    statusEl.removeAttribute("aria-busy");
    setStatus(function () { return say("runCancelled", marks); });
  }
  runCancel.addEventListener("click", cancelRun);

  // Why nothing could be read, in the page's words: the core's refusal
  // (the worker's paths given as the picked names), or what the pick lacked.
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
    var src = "(" + vvWorkerMain.toString() + ")();";
    var url = URL.createObjectURL(new Blob([src], { type: "text/javascript" }));
    var w = new Worker(url);
    worker = w;
    URL.revokeObjectURL(url);
    var ended = false;
    w.onmessage = function (e) {
      if (mine !== run) return;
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
      else if (m.type === "ready") w.postMessage({ type: "run", files: picked, drive: drive });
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

  // For automation and the browser's console: the whole log, as the
  // console program would have printed it (decoded), and the clips the page
  // holds.
  window.vvPageLog = function () {
    return lines.map(function (l) { return l + "\n"; }).join("");
  };
  // With withShown, also what the list shows of each: its length in seconds
  // and its waveform's columns (lowest, then highest, in 128ths of full scale).
  window.vvPageClips = function (withShown) {
    return clips.filter(function (c) { return c && !c.gone; }).map(function (c) {
      var out = { id: c.id, name: c.name, size: c.size, crc: c.crc, failed: c.failed };
      if (withShown) {
        out.secs = c.secs;
        out.wave = c.wave >= 0 ? Array.from(c.waves.subarray(c.wave, c.wave + 2 * COLUMNS)) : null;
      }
      return out;
    });
  };

  $("pick").addEventListener("change", function (e) { start(fromFileList(e.target.files, false), false, ""); });
  $("pick-folder").addEventListener("change", function (e) {
    var picked = fromFileList(e.target.files, true);
    start(picked, true, pickedFolder);
  });

  var drop = $("drop");
  document.addEventListener("dragover", function (e) { e.preventDefault(); drop.classList.add("over"); });
  document.addEventListener("dragleave", function () { drop.classList.remove("over"); });
  document.addEventListener("drop", async function (e) {
    e.preventDefault();
    drop.classList.remove("over");
    var got = await fromDrop(e.dataTransfer);
    start(got.picked, got.folder, got.name || "");
  });

  // The language: chosen now, and switched on the page at any time; what is
  // on screen is worded again in it.
  function redraw() {
    meanings = Object.create(null);
    logShown.forEach(function (el) { el.remove(); });
    logShown.clear();
    queueLog();
    shown.forEach(function (el) { el.remove(); });
    shown.clear();
    queueRender();
    statusEl.textContent = statusNow();
    saveStatus.textContent = saveStatusNow();
    timeLeft.textContent = timeLeftNow();
    showInstall();
    if (current >= 0 && clips[current] && clips[current].failed) nowName.textContent = say("clipFailed", { name: clips[current].name });
  }
  vvI18n.init(redraw);
  vvI18n.switcher($("lang"));
  // The waveforms follow the system's light or dark mode.
  if (window.matchMedia) {
    var scheme = window.matchMedia("(prefers-color-scheme: dark)");
    var recolour = function () {
      waveColour = "";
      shown.forEach(function (el) { el.remove(); });
      shown.clear();
      queueRender();
    };
    if (scheme.addEventListener) scheme.addEventListener("change", recolour);
  }
  // The skip links move the focus itself, so that the next Tab goes on
  // from where they lead.
  document.querySelectorAll("a.skip").forEach(function (a) {
    a.addEventListener("click", function (e) {
      var to = document.getElementById(a.getAttribute("href").slice(1));
      if (!to) return;
      e.preventDefault();
      to.focus();
      to.scrollIntoView({ block: "start" });
    });
  });

  // The page offers its own install button where the browser offers one.
  // and says when it works without a network.
  var installButton = $("install");
  var offline = $("offline");
  function showInstall() {
    var ready = typeof vvInstall !== "undefined" && vvInstall.offline;
    offline.textContent = ready ? say("offlineReady") : location.protocol === "file:" ? say("offlineFile") : "";
    installButton.hidden = typeof vvInstall === "undefined" || !vvInstall.canInstall;
  }
  if (typeof vvInstall !== "undefined") {
    vvInstall.onchange = showInstall;
    installButton.addEventListener("click", function () { vvInstall.install(); });
  }
  showInstall();
  setStatus(function () { return say("nothing"); });
})();
