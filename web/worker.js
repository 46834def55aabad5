// The page's worker: runs the C++ core over the picked files. Its input is
// mounted read-only with WORKERFS, so a file's bytes are read with
// Blob.slice as the core asks for them, never copied whole; the WAVs the core
// writes are handed back as Blobs and removed from the in-memory folder.
//
// This text and the compiled core are joined into one function by the build
// (see web/CMakeLists.txt); the page starts that function's text as a worker
// from a Blob URL, which also works when the page is opened from disk.

// Reads of the input go in pieces of at most this many bytes, so that no
// read holds more than one piece besides the core's own buffer.
var VV_PIECE = 8 << 20;

var vvRead = 0; // bytes of input read so far
var vvReadPosted = 0;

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
    var id = vvFiles.next++;
    vvFiles.byPath[path] = id;
    vvFiles.byId[id] = { parts: [], measure: vvMeasureStart() };
    return id;
  },
  vvWrite: function (id, head, headLen, body, bodyLen) {
    var f = vvFiles.byId[id];
    if (!f) return -1;
    [HEAPU8.subarray(head, head + headLen), HEAPU8.subarray(body, body + bodyLen)].forEach(function (b) {
      if (b.length === 0) return;
      vvMeasure(f.measure, b);
      // A Blob copies the bytes at once, out of wasm memory and this heap.
      f.parts.push(new Blob([b]));
    });
    return 0;
  },
  vvExists: function (path) { return vvFiles.byPath[path] !== undefined ? 1 : 0; },
  vvReplace: function (from, to) {
    var id = vvFiles.byPath[from];
    if (id === undefined) return -1;
    var f = vvFiles.byId[id];
    delete vvFiles.byPath[from];
    delete vvFiles.byId[id];
    var m = f.measure;
    postMessage({ type: "wav", name: to.slice(to.lastIndexOf("/") + 1),
                  blob: new Blob(f.parts, { type: "audio/wav" }), crc: m.crc, wave: m.facts });
    return 0;
  },
  vvRemove: function (path) {
    var id = vvFiles.byPath[path];
    if (id === undefined) return;
    delete vvFiles.byPath[path];
    delete vvFiles.byId[id];
  },
  onRuntimeInitialized: function () {
    vvPieceReads();
    postMessage({ type: "ready" });
  },
};

var vvFiles = { byPath: {}, byId: {}, next: 1 };

// What the page shows of a WAV the core writes, taken from its bytes as they
// are written, so the page never reads the WAV back: its CRC-32 for the ZIP,
// the facts of its 44-byte header and, for 16-bit mono, the lowest and
// highest sample of each of VV_COLUMNS stretches of it, for its waveform.
var VV_COLUMNS = 160;

function vvMeasureStart() {
  return { crc: 0, at: 0, head: new Uint8Array(44), facts: null, odd: -1 };
}

function vvMeasure(m, b) {
  m.crc = vvZip.crcUpdate(m.crc, b);
  var i = 0;
  while (m.at < 44 && i < b.length) m.head[m.at++] = b[i++];
  if (m.facts === null && m.at === 44) {
    var v = new DataView(m.head.buffer);
    m.facts = { rate: v.getUint32(24, true), channels: v.getUint16(22, true),
                bits: v.getUint16(34, true), data: v.getUint32(40, true),
                lo: new Int16Array(VV_COLUMNS), hi: new Int16Array(VV_COLUMNS) };
    m.frames = m.facts.data >> 1;
  }
  var f = m.facts;
  if (f === null || f.bits !== 16 || f.channels !== 1 || m.frames === 0) {
    m.at += b.length - i;
    return;
  }
  var n = (m.at - 44) >> 1; // the sample the next byte pair makes
  if (m.odd >= 0 && i < b.length) {
    vvPeak(m, n++, ((b[i] << 24) >> 16) | m.odd);
    i++;
    m.at++;
    m.odd = -1;
  }
  var pairs = (b.length - i) >> 1;
  var s = (b.byteOffset + i) % 2 === 0 ? new Int16Array(b.buffer, b.byteOffset + i, pairs) : null;
  for (var k = 0; k < pairs; k++) {
    vvPeak(m, n + k, s ? s[k] : ((b[i + 2 * k + 1] << 24) >> 16) | b[i + 2 * k]);
  }
  i += 2 * pairs;
  m.at += 2 * pairs;
  if (i < b.length) {
    m.odd = b[i];
    m.at++;
  }
}

function vvPeak(m, n, v) {
  if (n >= m.frames) return;
  var col = Math.floor((n * VV_COLUMNS) / m.frames);
  if (v < m.facts.lo[col]) m.facts.lo[col] = v;
  if (v > m.facts.hi[col]) m.facts.hi[col] = v;
}

// WORKERFS reads a whole request with one FileReaderSync call; a request for
// a whole voice file would hold a second copy of it in this heap. Pieces keep
// that copy small, and count the bytes for the progress bar.
function vvPieceReads() {
  var ops = WORKERFS.stream_ops;
  var whole = ops.read;
  ops.read = function (stream, buffer, offset, length, position) {
    var done = 0;
    while (done < length) {
      var n = whole(stream, buffer, offset + done, Math.min(VV_PIECE, length - done), position + done);
      if (n <= 0) break;
      done += n;
      vvRead += n;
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
    status = Module.ccall("vv_extract", "number", ["string", "string"], [drive, "/out"]);
  } catch (err) {
    console.warn("the run stopped: " + err);
    postMessage({ type: "crashed", message: String(err) });
  }
  vvPostRead(true);
  postMessage({ type: "finished", status: status });
};
