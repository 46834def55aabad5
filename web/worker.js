// The page's worker: runs the C++ core over the picked files. Its input is
// mounted read-only with WORKERFS, so a file's bytes are read with
// Blob.slice as the core asks for them, never copied whole; the WAVs the core
// writes gather into Blobs as they are written and go to the page once whole.
//
// This text and the compiled core are joined into one function by the build
// (see web/CMakeLists.txt); the page starts that function's text as a worker
// from a Blob URL, which also works when the page is opened from disk.

// Reads of the input go in pieces of at most this many bytes, so that no
// read holds more than one piece besides the core's own buffer.
var VV_PIECE = 16 << 20;

var vvRead = 0; // bytes of input read so far
var vvReadPosted = 0;

// Where the pass's time goes, in milliseconds, for the benchmark: the whole
// pass, and within it the reads of the input and the writes of the WAVs; of
// these, the measures of the written bytes and the making of their Blobs.
var vvStages = { pass: 0, read: 0, write: 0, measure: 0, blobs: 0 };

function vvPostRead(force) {
  if (force || vvRead - vvReadPosted >= (1 << 20)) {
    vvReadPosted = vvRead;
    // The size of wasm memory too: the page shows its peak (it never shrinks).
    postMessage({ type: "read", bytes: vvRead, wasm: HEAP8.length });
  }
}

var Module = {
  noInitialRun: true,
  print: function (t) { console.log(t); },
  printErr: function (t) { console.warn(t); },
  vvOut: function (bytes) {
    postMessage({ type: "out", bytes: bytes }, [bytes.buffer]);
  },
  vvListed: function (name, size) {
    postMessage({ type: "listed", name: name, size: size });
  },
  // The new files the core writes (platform/new_file_wasm.cc): each one
  // Blob parts and a running measure of its bytes, by path while it has one.
  vvCreate: function (path) {
    if (vvFiles.byPath[path] !== undefined) return -1;
    var measure = Module._vv_measure_new();
    if (measure === 0) return -1;
    var id = vvFiles.next++;
    vvFiles.byPath[path] = id;
    vvFiles.byId[id] = { parts: [], measure: measure };
    return id;
  },
  vvWrite: function (id, head, headLen, body, bodyLen) {
    var f = vvFiles.byId[id];
    if (!f) return -1;
    var t0 = performance.now();
    vvTake(f, head, headLen);
    vvTake(f, body, bodyLen);
    vvStages.write += performance.now() - t0;
    return 0;
  },
  vvExists: function (path) { return vvFiles.byPath[path] !== undefined ? 1 : 0; },
  vvReplace: function (from, to) {
    var id = vvFiles.byPath[from];
    if (id === undefined) return -1;
    var f = vvFiles.byId[id];
    var t0 = performance.now();
    var parts = vvPart.owner === f ? f.parts.concat(vvGathered()) : f.parts;
    delete vvFiles.byPath[from];
    delete vvFiles.byId[id];
    postMessage({ type: "wav", name: to.slice(to.lastIndexOf("/") + 1),
                  blob: vvBlob(parts, { type: "audio/wav" }),
                  crc: Module._vv_measure_fact(f.measure, 0) >>> 0, wave: vvFacts(f.measure) });
    Module._vv_measure_free(f.measure);
    vvStages.write += performance.now() - t0;
    return 0;
  },
  vvRemove: function (path) {
    var id = vvFiles.byPath[path];
    if (id === undefined) return;
    var f = vvFiles.byId[id];
    if (vvPart.owner === f) {
      vvPart.owner = null;
      vvPart.len = 0;
    }
    delete vvFiles.byPath[path];
    delete vvFiles.byId[id];
    Module._vv_measure_free(f.measure);
  },
  onRuntimeInitialized: function () {
    vvPieceReads();
    postMessage({ type: "ready" });
  },
};

var vvFiles = { byPath: {}, byId: {}, next: 1 };

// The written bytes gather in one buffer and go into a Blob when their file
// is put in place, or VV_PART bytes at a time for a longer file. Each Blob
// made has a cost of its own, whatever its size (the browser registers it):
// a WAV of up to VV_PART bytes, the most of them, costs one. A Blob is made
// of views of at most VV_VIEW bytes each, which the browser copies about
// twice as fast as one view of the whole. The buffer is made once and serves
// every file in turn, so it is all the worker holds of the WAVs besides
// their Blobs.
var VV_PART = 16 << 20;
var VV_VIEW = 240 << 10;
var vvPart = { bytes: null, len: 0, owner: null };

// The gathered bytes as views, which a Blob made of them copies; the buffer
// is free again.
function vvGathered() {
  var views = [];
  for (var at = 0; at < vvPart.len; at += VV_VIEW) {
    views.push(vvPart.bytes.subarray(at, Math.min(vvPart.len, at + VV_VIEW)));
  }
  vvPart.len = 0;
  vvPart.owner = null;
  return views;
}

// Makes a Blob of parts (Blobs and views) and counts its time.
function vvBlob(parts, options) {
  var t0 = performance.now();
  var b = new Blob(parts, options);
  vvStages.blobs += performance.now() - t0;
  return b;
}

// Puts the gathered bytes of file f, if they are f's, into a Blob of f.
function vvFlush(f) {
  if (vvPart.owner === f && vvPart.len > 0) f.parts.push(vvBlob(vvGathered()));
}

// The n bytes at p (in wasm memory) that the core wrote next to file f:
// measured (web/wav_measure.cc), then gathered.
function vvTake(f, p, n) {
  if (n === 0) return;
  var t0 = performance.now();
  Module._vv_measure(f.measure, p, n);
  vvStages.measure += performance.now() - t0;
  if (vvPart.owner !== f) {
    if (vvPart.owner !== null) vvFlush(vvPart.owner);
    vvPart.owner = f;
  }
  if (vvPart.bytes === null) vvPart.bytes = new Uint8Array(VV_PART);
  while (n > 0) {
    var k = Math.min(n, VV_PART - vvPart.len);
    vvPart.bytes.set(HEAPU8.subarray(p, p + k), vvPart.len);
    vvPart.len += k;
    p += k;
    n -= k;
    if (vvPart.len === VV_PART) {
      vvFlush(f);
      vvPart.owner = f;
    }
  }
}

// What the page shows of a WAV beside its bytes: the facts of its header and
// its waveform's columns, or null when its header was not whole.
var VV_COLUMNS = 160;

function vvFacts(measure) {
  var fact = function (k) { return Module._vv_measure_fact(measure, k) >>> 0; };
  if (fact(1) === 0) return null;
  var at = Module._vv_measure_columns(measure) >> 1;
  return { rate: fact(2), channels: fact(3), bits: fact(4), data: fact(5),
           lo: HEAP16.slice(at, at + VV_COLUMNS), hi: HEAP16.slice(at + VV_COLUMNS, at + 2 * VV_COLUMNS) };
}

// WORKERFS reads a whole request with one FileReaderSync call; a request for
// a whole voice file would hold a second copy of it in this heap. Here it is
// read in pieces, and each piece's buffer is given back at once (transferred
// away) instead of at the next collection, which may be many pieces later;
// the bytes are counted for the progress bar.
function vvPieceReads() {
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    var blob = stream.node.contents;
    var end = Math.min(blob.size, position + length);
    var done = 0;
    while (position + done < end) {
      var n = Math.min(VV_PIECE, end - position - done);
      var t0 = performance.now();
      var ab = WORKERFS.reader.readAsArrayBuffer(blob.slice(position + done, position + done + n));
      buffer.set(new Uint8Array(ab), offset + done);
      var got = ab.byteLength;
      vvStages.read += performance.now() - t0;
      if (typeof ab.transfer === "function") ab.transfer(0);
      if (got === 0) break;
      done += got;
      vvRead += got;
      vvPostRead(false);
    }
    return done;
  };
}

// run: { files: [{ path, blob }], drive } where each path is relative to the
// mounted folder and drive names what the pass lists: "" for the folder
// itself, else the image's (or the cue sheet's) path in it.
onmessage = function (e) {
  var m = e.data;
  if (m.type !== "run") return;
  var status = 2;
  try {
    FS.mkdir("/in");
    FS.mkdir("/out");
    FS.mount(WORKERFS, {
      blobs: m.files.map(function (f) { return { name: f.path, data: f.blob }; }),
    }, "/in");
    var drive = m.drive === "" ? "/in" : "/in/" + m.drive;
    Module.ccall("vv_list", null, ["string"], [drive]);
    postMessage({ type: "listed-all" });
    var t0 = performance.now();
    status = Module.ccall("vv_extract", "number", ["string", "string"], [drive, "/out"]);
    vvStages.pass = performance.now() - t0;
  } catch (err) {
    console.warn("the run stopped: " + err);
    postMessage({ type: "crashed", message: String(err) });
  }
  vvPostRead(true);
  postMessage({ type: "finished", status: status, stages: vvStages });
};
