// The page's worker: runs the C++ core over the picked files. Its input is
// mounted read-only with WORKERFS, so a file's bytes are read with
// Blob.slice as the core asks for them, never copied whole; the WAVs the core
// writes go into Blobs as they are written and to the page once whole.
//
// This text and the compiled core are joined into one function by the build
// (see web/CMakeLists.txt); the page starts that function's text as a worker
// from a Blob URL, which also works when the page is opened from disk.

// Reads of the input go in pieces of at most this many bytes, so that no
// read holds more than one piece besides the core's own buffer.
var VV_PIECE = 16 << 20;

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

// b is a view of wasm memory, where the core wrote the bytes.
function vvMeasure(m, b) {
  m.crc = Module._vv_crc32(m.crc, b.byteOffset, b.length) >>> 0;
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
  var last = Math.min(n + pairs, m.frames);
  if ((b.byteOffset + i) % 2 === 0) {
    // Column by column, in a tight loop over the samples as 16-bit numbers.
    var s = new Int16Array(b.buffer, b.byteOffset + i, pairs);
    var lo = m.facts.lo, hi = m.facts.hi;
    for (var at = n; at < last;) {
      var col = Math.floor((at * VV_COLUMNS) / m.frames);
      var end = Math.min(last, Math.ceil(((col + 1) * m.frames) / VV_COLUMNS));
      var l = lo[col], h = hi[col];
      for (var k = at - n; k < end - n; k++) {
        var x = s[k];
        if (x < l) l = x;
        else if (x > h) h = x;
      }
      lo[col] = l;
      hi[col] = h;
      at = end > at ? end : at + 1;
    }
  } else {
    for (var k2 = 0; k2 < pairs; k2++) {
      vvPeak(m, n + k2, ((b[i + 2 * k2 + 1] << 24) >> 16) | b[i + 2 * k2]);
    }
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
      var ab = WORKERFS.reader.readAsArrayBuffer(blob.slice(position + done, position + done + n));
      buffer.set(new Uint8Array(ab), offset + done);
      var got = ab.byteLength;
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
    status = Module.ccall("vv_extract", "number", ["string", "string"], [drive, "/out"]);
  } catch (err) {
    console.warn("the run stopped: " + err);
    postMessage({ type: "crashed", message: String(err) });
  }
  vvPostRead(true);
  postMessage({ type: "finished", status: status });
};
