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
  vvTake: function (path) {
    try {
      var data = FS.readFile(path);
      FS.unlink(path);
      var leaf = path.slice(path.lastIndexOf("/") + 1);
      postMessage({ type: "wav", name: leaf, blob: new Blob([data], { type: "audio/wav" }),
                    crc: vvZip.crcUpdate(0, data), wave: vvWave(data) });
      return 0;
    } catch (e) {
      console.warn("could not hand over " + path + ": " + e);
      return -1;
    }
  },
  onRuntimeInitialized: function () {
    vvPieceReads();
    postMessage({ type: "ready" });
  },
};

// What the page shows of a WAV the core wrote (44-byte header, PCM): its
// facts and, for 16-bit mono, the lowest and highest sample of each of
// columns stretches, for its waveform. Done here, where the bytes are at
// hand, so the page never reads the WAV back.
var VV_COLUMNS = 160;

function vvWave(data) {
  if (data.length < 44) return null;
  var v = new DataView(data.buffer, data.byteOffset, data.length);
  var f = { rate: v.getUint32(24, true), channels: v.getUint16(22, true),
            bits: v.getUint16(34, true), data: v.getUint32(40, true) };
  f.lo = new Int16Array(VV_COLUMNS);
  f.hi = new Int16Array(VV_COLUMNS);
  if (f.bits !== 16 || f.channels !== 1) return f;
  var frames = Math.min(f.data, data.length - 44) >> 1;
  for (var x = 0; x < VV_COLUMNS; x++) {
    var from = Math.floor((x * frames) / VV_COLUMNS), to = Math.floor(((x + 1) * frames) / VV_COLUMNS);
    var lo = 0, hi = 0;
    for (var i = from; i < to; i++) {
      var s = v.getInt16(44 + 2 * i, true);
      if (s < lo) lo = s;
      if (s > hi) hi = s;
    }
    f.lo[x] = lo;
    f.hi[x] = hi;
  }
  return f;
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
