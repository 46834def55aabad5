// The page: takes the picked files, runs the core over them in a worker, and
// shows what comes back — the console's lines, each WAV with a player, its
// length and its waveform — and saves the WAVs.
"use strict";

(function () {
  var $ = function (id) { return document.getElementById(id); };
  var log = $("log");
  var clips = $("clips");
  var statusEl = $("status");
  var progress = $("progress");
  var saveAll = $("save-all");
  var saveFolder = $("save-folder");

  var decoder = new TextDecoder("shift_jis");
  var wavs = []; // { name, blob, crc, url }, in the order written
  var groups = {};
  var worker = null;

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

  function fromFileList(list, wasFolder) {
    var picked = [];
    Array.prototype.forEach.call(list, function (file) {
      var path = file.name;
      if (wasFolder && file.webkitRelativePath) {
        // The picked folder is the drive's root: its own name goes.
        path = file.webkitRelativePath.split("/").slice(1).join("/");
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
      return { picked: picked, folder: true };
    }
    var files = [];
    for (var k = 0; k < entries.length; k++) {
      if (entries[k].isFile) files.push({ path: entries[k].name, blob: await fileOf(entries[k]) });
    }
    return { picked: files, folder: false };
  }

  // --- The log ------------------------------------------------------------

  var pending = new Uint8Array(0);

  function meaningOf(line) {
    var best = null;
    VV_MESSAGES.forEach(function (m) {
      if (line.startsWith(m.prefix) && (best === null || m.prefix.length > best.prefix.length)) best = m;
    });
    return best ? best.meaning : "";
  }

  // The log follows its last line, once per frame: asking for its height
  // after every line would lay the page out again for each.
  var scrollQueued = false;
  function keepLogAtEnd() {
    if (scrollQueued) return;
    scrollQueued = true;
    requestAnimationFrame(function () {
      scrollQueued = false;
      log.scrollTop = log.scrollHeight;
    });
  }

  function addLine(text) {
    var span = document.createElement("span");
    span.textContent = text;
    var meaning = text ? meaningOf(text) : "";
    if (meaning) {
      span.title = meaning;
      span.setAttribute("data-meaning", meaning);
    }
    log.appendChild(span);
    log.appendChild(document.createTextNode("\n"));
    keepLogAtEnd();
    var result = /^(Success|Failure) > (.*)$/.exec(text);
    if (result) fileDone(result[2], result[1] === "Success");
  }

  function takeBytes(bytes) {
    var all = new Uint8Array(pending.length + bytes.length);
    all.set(pending);
    all.set(bytes, pending.length);
    var from = 0;
    for (var i = 0; i < all.length; i++) {
      if (all[i] === 0x0a) {
        addLine(decoder.decode(all.subarray(from, i)));
        from = i + 1;
      }
    }
    pending = all.slice(from);
  }

  // --- Progress -------------------------------------------------------------

  var listed = []; // { name, size } of the voice files the pass goes through
  var filesDone = 0, bytesDone = 0, readAtLastFile = 0, readNow = 0;

  function mib(n) { return (n / 1048576).toFixed(1) + " MiB"; }

  function showProgress() {
    var total = listed.reduce(function (s, f) { return s + f.size; }, 0);
    var current = filesDone < listed.length ? listed[filesDone].size : 0;
    var bytes = bytesDone + Math.min(current, Math.max(0, readNow - readAtLastFile));
    progress.max = Math.max(total, 1);
    progress.value = Math.min(bytes, total);
    statusEl.textContent = "Voice files done: " + filesDone + " of " + listed.length +
      "; read " + mib(bytes) + " of " + mib(total) + "; WAV files: " + wavs.length + ".";
  }

  function fileDone(name, ok) {
    // The result line names the file without its extension once it was
    // read; the listing has its whole name.
    var whole = filesDone < listed.length ? listed[filesDone].name : name;
    if (filesDone < listed.length) bytesDone += listed[filesDone].size;
    filesDone++;
    readAtLastFile = readNow;
    var g = groups[whole.replace(/\.[^.]*$/, "")];
    if (g) g.heading.textContent = whole + (ok ? "" : " (failed)");
    showProgress();
  }

  // --- Clips ------------------------------------------------------------------

  function groupFor(wavName) {
    var m = /^(.*)_\d+\.wav$/i.exec(wavName);
    var base = m ? m[1] : wavName;
    if (!groups[base]) {
      var li = document.createElement("li");
      li.setAttribute("data-file", base);
      var h = document.createElement("h3");
      h.textContent = base;
      var ul = document.createElement("ul");
      li.appendChild(h);
      li.appendChild(ul);
      clips.appendChild(li);
      groups[base] = { heading: h, list: ul };
    }
    return groups[base].list;
  }

  var WIDTH = 160, HEIGHT = 32;

  function drawWave(canvas, f) {
    var ctx = canvas.getContext("2d");
    ctx.fillStyle = "#0b57d0";
    for (var x = 0; x < WIDTH && x < f.lo.length; x++) {
      var y0 = Math.round((1 - f.hi[x] / 32768) * HEIGHT / 2);
      var y1 = Math.round((1 - f.lo[x] / 32768) * HEIGHT / 2);
      ctx.fillRect(x, y0, 1, Math.max(1, y1 - y0));
    }
  }

  // A player gets its WAV once its row comes near the screen: giving each
  // of a disc's thousands of players its source at once costs more than the
  // whole extraction.
  var players = new IntersectionObserver(function (seen) {
    seen.forEach(function (e) {
      if (!e.isIntersecting) return;
      var audio = e.target.querySelector("audio[data-src]");
      if (audio) {
        audio.src = audio.getAttribute("data-src");
        audio.removeAttribute("data-src");
      }
      players.unobserve(e.target);
    });
  }, { rootMargin: "400px" });

  function addClip(name, blob, crc, f) {
    var url = URL.createObjectURL(blob);
    wavs.push({ name: name, blob: blob, crc: crc, url: url });
    var li = document.createElement("li");
    li.setAttribute("data-name", name);
    var label = document.createElement("span");
    label.className = "name";
    label.textContent = name;
    var len = document.createElement("span");
    len.className = "len";
    var canvas = document.createElement("canvas");
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "Waveform of " + name);
    var audio = document.createElement("audio");
    audio.controls = true;
    audio.preload = "none";
    audio.setAttribute("data-src", url);
    players.observe(li);
    audio.setAttribute("aria-label", "Play " + name);
    var save = document.createElement("a");
    save.href = url;
    save.download = name;
    save.textContent = "Save";
    save.setAttribute("aria-label", "Save " + name);
    [label, len, canvas, audio, save].forEach(function (n) { li.appendChild(n); });
    if (f && f.rate > 0 && f.channels > 0 && f.bits > 0) {
      var secs = f.data / (f.rate * f.channels * (f.bits / 8));
      len.textContent = secs.toFixed(2) + " s";
      li.setAttribute("data-seconds", secs.toFixed(3));
      drawWave(canvas, f);
    }
    groupFor(name).appendChild(li);
  }

  // --- Saving -----------------------------------------------------------------

  function download(blob, name) {
    var a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  saveAll.addEventListener("click", function () {
    saveAll.disabled = true;
    var entries = [];
    for (var i = 0; i < wavs.length; i++) {
      entries.push({ name: wavs[i].name, blob: wavs[i].blob, crc: wavs[i].crc });
    }
    download(vvZip.build(entries), "velmora-voices.zip");
    saveAll.disabled = false;
  });

  if (typeof window.showDirectoryPicker === "function") {
    saveFolder.hidden = false;
    saveFolder.addEventListener("click", async function () {
      var dir;
      try {
        dir = await window.showDirectoryPicker({ mode: "readwrite" });
      } catch (e) {
        return; // the user cancelled
      }
      saveFolder.disabled = true;
      for (var i = 0; i < wavs.length; i++) {
        var h = await dir.getFileHandle(wavs[i].name, { create: true });
        var w = await h.createWritable();
        await w.write(wavs[i].blob);
        await w.close();
      }
      statusEl.textContent = "Saved " + wavs.length + " WAV files into " + dir.name + ".";
      saveFolder.disabled = false;
    });
  }

  // --- The run ------------------------------------------------------------------

  function reset() {
    if (worker) worker.terminate();
    players.disconnect();
    wavs.forEach(function (w) { URL.revokeObjectURL(w.url); });
    wavs = [];
    groups = {};
    listed = [];
    filesDone = bytesDone = readAtLastFile = readNow = 0;
    pending = new Uint8Array(0);
    log.textContent = "";
    clips.textContent = "";
    saveAll.disabled = saveFolder.disabled = true;
  }

  function finish(state, exitStatus) {
    if (pending.length > 0) takeBytes(new Uint8Array([0x0a]));
    document.body.setAttribute("data-exit", String(exitStatus));
    saveAll.disabled = saveFolder.disabled = wavs.length === 0;
    if (state === "done") statusEl.textContent += " Finished.";
    if (state === "failed") statusEl.textContent = "Nothing could be read: see the messages.";
    statusEl.removeAttribute("aria-busy");
    document.body.setAttribute("data-state", state);
    if (worker) worker.terminate();
    worker = null;
  }

  function run(picked, wasFolder) {
    reset();
    if (picked.length === 0) return;
    document.body.setAttribute("data-state", "running");
    var drive = chooseDrive(picked, wasFolder);
    // While busy the status changes with every piece read: a screen reader
    // is told only where it ends.
    statusEl.setAttribute("aria-busy", "true");
    statusEl.textContent = "Reading " + (drive === "" ? picked.length + " files" : drive) + "…";
    var src = "(" + vvWorkerMain.toString() + ")();";
    var url = URL.createObjectURL(new Blob([src], { type: "text/javascript" }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = function (e) {
      var m = e.data;
      if (m.type === "ready") worker.postMessage({ type: "run", files: picked, drive: drive });
      else if (m.type === "out") takeBytes(m.bytes);
      else if (m.type === "listed") listed.push({ name: m.name, size: m.size });
      else if (m.type === "listed-all") showProgress();
      else if (m.type === "read") {
        readNow = m.bytes;
        document.body.setAttribute("data-wasm-bytes", String(m.wasm));
        showProgress();
      }
      else if (m.type === "wav") { addClip(m.name, m.blob, m.crc, m.wave); showProgress(); }
      else if (m.type === "crashed") addLine("The page stopped: " + m.message);
      else if (m.type === "finished") {
        document.body.setAttribute("data-stages", JSON.stringify(m.stages));
        // The console's exit status: 255 when it could not start or the
        // listing broke off.
        finish(m.status === 2 ? "failed" : "done", m.status === 0 ? 0 : 255);
      }
    };
    worker.onerror = function (e) {
      addLine("The page stopped: " + (e.message || "the worker failed"));
      finish("failed", 255);
    };
  }

  $("pick").addEventListener("change", function (e) { run(fromFileList(e.target.files, false), false); });
  $("pick-folder").addEventListener("change", function (e) { run(fromFileList(e.target.files, true), true); });

  var drop = $("drop");
  document.addEventListener("dragover", function (e) { e.preventDefault(); drop.classList.add("over"); });
  document.addEventListener("dragleave", function () { drop.classList.remove("over"); });
  document.addEventListener("drop", async function (e) {
    e.preventDefault();
    drop.classList.remove("over");
    var got = await fromDrop(e.dataTransfer);
    run(got.picked, got.folder);
  });
})();
