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
    postMessage({ type: "read", bytes: vvRead });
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
      postMessage({ type: "wav", name: leaf, blob: new Blob([data], { type: "audio/wav" }) });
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
