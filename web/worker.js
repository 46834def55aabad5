// The page's worker: runs the C++ core over the picked files, then makes any
// clip's WAV again when the page asks for it. Its input is mounted read-only
// with WORKERFS, so a file's bytes are read with Blob.slice as the core asks
// for them, never copied whole. The pass keeps no WAV bytes: each written
// byte is measured (CRC-32, waveform) as it goes by and dropped, and the page
// gets an index of the clips; a clip asked for later is made again from the
// picked file (web/clip_source.cc) and checked against the pass's CRC-32.
//
// This text and the compiled core are joined into one function by the build
// (see web/CMakeLists.txt); the page starts that function's text as a worker
// from a Blob URL, which also works when the page is opened from disk.

// Reads of the input go in pieces of at most this many bytes, so that no
// read holds more than one piece besides the core's own buffer.
var VV_PIECE = 16 << 20;

// The index and log go to the page in batches at most this often (ms): one
// message per clip would cost the page more than the clip itself.
var VV_BATCH_MS = 40;

var vvRead = 0; // bytes of input read so far

// Every message to the page goes through here, in web/protocol.js's terms.
/** @param {FromWorker} m @param {Transferable[]} [transfer] */
function vvPost(m, transfer) {
  postMessage(m, transfer || []);
}

// Where the pass's time goes, in milliseconds, for the benchmark: the whole
// pass, and within it the reads of the input and the writes of the WAVs (their
// measures: CRC-32 and waveform); and when (ms since the epoch, to set beside
// the page's own clock) this script began, the core was ready, the run was
// asked for, and the pass began and ended.
var vvClock = function () { return performance.timeOrigin + performance.now(); };
/** @type {Stages} */
var vvStages = { pass: 0, read: 0, write: 0, at: { script: vvClock() } };

/** @type {VvModule} */
var Module = /** @type {VvModule} */ ({
  noInitialRun: true,
  print: function (t) { console.log(t); },
  printErr: function (t) { console.warn(t); },
  vvOut: function (bytes) { vvLog(bytes); },
  vvListed: function (name, size) {
    vvNames.push(name);
    vvPost({ type: "listed", name: name, size: size });
  },
  // Why the drive lists nothing (disc/disc_refusal.h's fields): the page says it.
  vvRefused: function (why, kind, path, file, folder, line, track, mode) {
    vvPost({ type: "refused", why: why, kind: kind, path: path, file: file, folder: folder,
                  line: line, track: track, mode: mode });
  },
  // The new files the core writes (platform/new_file_wasm.cc): a running
  // measure each, by path while it has one. Their bytes are not kept.
  vvCreate: function (path) {
    if (vvFiles.byPath[path] !== undefined) return -1;
    var measure = Module._vv_measure_new();
    if (measure === 0) return -1;
    var id = vvFiles.next++;
    vvFiles.byPath[path] = id;
    vvFiles.byId[id] = measure;
    return id;
  },
  vvWrite: function (id, head, headLen, body, bodyLen) {
    var measure = vvFiles.byId[id];
    if (measure === undefined) return -1;
    var t0 = performance.now();
    // Addresses past 2 GiB come as negative numbers.
    if (headLen > 0) Module._vv_measure(measure, head >>> 0, headLen >>> 0);
    if (bodyLen > 0) Module._vv_measure(measure, body >>> 0, bodyLen >>> 0);
    vvStages.write += performance.now() - t0;
    return 0;
  },
  vvExists: function (path) { return vvFiles.byPath[path] !== undefined ? 1 : 0; },
  vvReplace: function (from, to) {
    var id = vvFiles.byPath[from];
    if (id === undefined) return -1;
    var measure = vvFiles.byId[id];
    delete vvFiles.byPath[from];
    delete vvFiles.byId[id];
    vvIndex(to.slice(to.lastIndexOf("/") + 1), measure);
    Module._vv_measure_free(measure);
    return 0;
  },
  vvRemove: function (path) {
    var id = vvFiles.byPath[path];
    if (id === undefined) return;
    Module._vv_measure_free(vvFiles.byId[id]);
    delete vvFiles.byPath[path];
    delete vvFiles.byId[id];
  },
  onRuntimeInitialized: function () {
    vvPieceReads();
    vvScratch = Module._malloc(64);
    vvStages.at.ready = vvClock();
    vvPost({ type: "ready" });
  },
});

var vvFiles = { byPath: {}, byId: {}, next: 1 };
var vvNames = []; // the listed voice files, in the pass's order
var vvDrive = "";
var vvScratch = 0; // 44 bytes of a header, then a count, in wasm memory

// --- The pass: the log and the index, in batches -----------------------------

// The batch's waveforms go into one buffer, kept from batch to batch: a
// clip's costs no array of its own.
/** @type {{ out: Uint8Array[], clips: ClipEntry[], waves: Int8Array, waveCount: number, at: number }} */
var vvBatch = { out: [], clips: [], waves: new Int8Array(2 * 160 * 256), waveCount: 0, at: 0 };

// The voice file the pass is in: the count of result lines so far, as the
// pass prints one after each file. A line's first bytes are kept to tell.
var vvFileAt = 0;
var vvLineHead = "";
var vvVoiceAt = 0; // clips indexed of the current file
var vvClips = []; // { file, voice, size, crc }: the clip's header is in vvHeads
var vvHeads = new Uint8Array(44 * 1024);

function vvLog(bytes) {
  vvBatch.out.push(bytes);
  for (var i = 0; i < bytes.length; i++) {
    var b = bytes[i];
    if (b === 0x0a) {
      vvLineHead = "";
      continue;
    }
    if (vvLineHead.length < 10) {
      vvLineHead += String.fromCharCode(b);
      if (vvLineHead === "Success > " || vvLineHead === "Failure > ") {
        vvFileAt++;
        vvVoiceAt = 0;
      }
    }
  }
  vvMaybeFlush();
}

var VV_COLUMNS = 160;

// A clip's index entry for the page: its name, its voice file, its size and
// CRC-32, its length in seconds (-1 when its header tells none) and its
// waveform: VV_COLUMNS lowest then highest samples, an eighth of their
// precision (the drawing has 32 rows), at wave in the batch's waves.
function vvIndex(name, measure) {
  var t0 = performance.now();
  var fact = function (k) { return Module._vv_measure_fact(measure, k) >>> 0; };
  var head = Module._vv_measure_head(measure) >>> 0;
  var id = vvClips.length;
  var clip = { file: vvFileAt, voice: vvVoiceAt++, size: fact(6), crc: fact(0) };
  vvClips.push(clip);
  if (vvHeads.length < 44 * (id + 1)) {
    var more = new Uint8Array(vvHeads.length * 2);
    more.set(vvHeads);
    vvHeads = more;
  }
  vvHeads.set(HEAPU8.subarray(head, head + 44), 44 * id);
  var entry = { id: id, name: name, file: clip.file, size: clip.size, crc: clip.crc, secs: -1, wave: -1 };
  if (fact(1) !== 0) {
    var rate = fact(2), channels = fact(3), bits = fact(4);
    if (rate > 0 && channels > 0 && bits > 0) entry.secs = fact(5) / (rate * channels * (bits / 8));
    var at = Module._vv_measure_wave(measure) >>> 0;
    var from = vvBatch.waveCount * 2 * VV_COLUMNS;
    if (vvBatch.waves.length < from + 2 * VV_COLUMNS) {
      var wider = new Int8Array(vvBatch.waves.length * 2);
      wider.set(vvBatch.waves);
      vvBatch.waves = wider;
    }
    vvBatch.waves.set(HEAP8.subarray(at, at + 2 * VV_COLUMNS), from);
    entry.wave = from;
    vvBatch.waveCount++;
  }
  vvBatch.clips.push(entry);
  vvStages.write += performance.now() - t0;
  vvMaybeFlush();
}

function vvFlush() {
  var out = null;
  if (vvBatch.out.length > 0) {
    var n = vvBatch.out.reduce(function (s, b) { return s + b.length; }, 0);
    out = new Uint8Array(n);
    var at = 0;
    vvBatch.out.forEach(function (b) { out.set(b, at); at += b.length; });
  }
  var waves = vvBatch.waves.slice(0, vvBatch.waveCount * 2 * VV_COLUMNS);
  vvPost({ type: "batch", out: out, clips: vvBatch.clips, waves: waves, read: vvRead, wasm: HEAP8.length },
              out ? [out.buffer, waves.buffer] : [waves.buffer]);
  vvBatch.out = [];
  vvBatch.clips = [];
  vvBatch.waveCount = 0;
  vvBatch.at = performance.now();
}

function vvMaybeFlush() {
  if (performance.now() - vvBatch.at >= VV_BATCH_MS) vvFlush();
}

// WORKERFS reads a whole request with one FileReaderSync call; a request for
// a whole voice file would hold a second copy of it in this heap. Here it is
// read in pieces, and each piece's buffer is given back at once instead of at
// the next collection, which may be many pieces later. Firefox frees it when
// it is detached (ArrayBuffer.transfer(0)). Chromium keeps a detached
// buffer's bytes until a collection, which the detached buffer no longer
// hastens (its renderer's peak more than doubled): there it is transferred
// into a message to a closed port, which drops it; in Firefox that message
// costs a copy of the piece.
var vvDrop = null;
if (!/\bFirefox\//.test(navigator.userAgent) && typeof MessageChannel === "function") {
  vvDrop = new MessageChannel();
  vvDrop.port2.close();
}
function vvGiveBack(ab) {
  if (vvDrop) vvDrop.port1.postMessage(null, [ab]);
  else if (typeof ab.transfer === "function") ab.transfer(0);
}

// One browser read costs about a millisecond and a half in Chromium however
// few bytes it gives (a fiftieth of a 16 MiB piece's time), and the core's
// reads of a disc's descriptors and folders are a few bytes each. A read of
// less than VV_NEAR bytes takes VV_NEAR from there in one read and keeps
// them for the small reads after it; they are dropped with each message the
// worker takes, so bytes kept never outlive the request that read them.
var VV_NEAR = 64 << 10;
/** @type {{ blob: Blob | null, at: number, bytes: Uint8Array }} */
var vvNear = { blob: null, at: 0, bytes: new Uint8Array(0) };

/** @param {Blob} blob @param {number} from @param {number} to @returns {ArrayBuffer} */
function vvReadBlob(blob, from, to) {
  return WORKERFS.reader.readAsArrayBuffer(blob.slice(from, to));
}

function vvPieceReads() {
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    var t0 = performance.now();
    var got = vvReadInto(stream.node.contents, buffer, offset >>> 0, length, position);
    vvStages.read += performance.now() - t0;
    vvRead += got;
    vvMaybeFlush();
    return got;
  };
}

// Reads into buffer at offset the bytes of blob from position on, at most
// length of them; returns how many it read.
/** @param {Blob} blob @param {Uint8Array} buffer @param {number} offset @param {number} length @param {number} position */
function vvReadInto(blob, buffer, offset, length, position) {
  var end = Math.min(blob.size, position + length);
  if (end <= position) return 0;
  if (end - position < VV_NEAR) {
    var near = vvNear;
    if (near.blob !== blob || position < near.at || end > near.at + near.bytes.length) {
      near.bytes = new Uint8Array(vvReadBlob(blob, position, Math.min(blob.size, position + VV_NEAR)));
      near.blob = blob;
      near.at = position;
    }
    var k = Math.max(0, Math.min(end, near.at + near.bytes.length) - position);
    buffer.set(near.bytes.subarray(position - near.at, position - near.at + k), offset);
    return k;
  }
  // Pieces of equal size, each at most VV_PIECE: the fewest reads, with
  // no short one at the end.
  var pieces = Math.ceil((end - position) / VV_PIECE);
  var size = Math.ceil((end - position) / pieces);
  var done = 0;
  while (position + done < end) {
    var n = Math.min(size, end - position - done);
    var ab = vvReadBlob(blob, position + done, position + done + n);
    buffer.set(new Uint8Array(ab), offset + done);
    var got = ab.byteLength;
    vvGiveBack(ab);
    if (got === 0) break;
    done += got;
  }
  return done;
}

// --- Clips made again -----------------------------------------------------------

var vvOpen = { file: -1, voices: -1, checked: {} };

function vvOpenFile(file) {
  if (vvOpen.file !== file) {
    vvOpen.file = file;
    vvOpen.checked = {};
    vvOpen.voices = file < vvNames.length
      ? Module.ccall("vv_voice_open", "number", ["string", "number", "string"], [vvDrive, file, vvNames[file]])
      : -1;
  }
  return vvOpen.voices;
}

// Up to 1 MiB of clip c's body from byte from, as a view of wasm memory that
// the next call overwrites; empty when it cannot be made.
function vvBody(c, from) {
  var p = Module._vv_voice_piece(c.voice, from, vvScratch + 48) >>> 0;
  var n = HEAPU32[(vvScratch + 48) >> 2];
  return HEAPU8.subarray(p, p + n);
}

// Whether clip id can be given back: its voice file reads again, and the WAV
// made from it has the pass's size and CRC-32. Loads its voice file.
function vvCheck(id) {
  var c = vvClips[id];
  if (!c || vvOpenFile(c.file) <= c.voice) return false;
  if (vvOpen.checked[id] !== undefined) return vvOpen.checked[id];
  var body = c.size - 44;
  var ok = c.size >= 44 && Module._vv_voice_bytes(c.voice) >>> 0 === body;
  if (ok) {
    HEAPU8.set(vvHeads.subarray(44 * id, 44 * id + 44), vvScratch);
    var crc = Module._vv_crc32(0, vvScratch, 44);
    for (var from = 0; from < body;) {
      var piece = vvBody(c, from);
      if (piece.length === 0) break;
      crc = Module._vv_crc32(crc, piece.byteOffset, piece.length);
      from += piece.length;
    }
    ok = from === body && crc >>> 0 === c.crc;
  }
  vvOpen.checked[id] = ok;
  return ok;
}

// n bytes of clip id's WAV from byte off into out at at (the clip checked).
function vvCopy(id, off, n, out, at) {
  var c = vvClips[id];
  if (off < 44) {
    var h = Math.min(n, 44 - off);
    out.set(vvHeads.subarray(44 * id + off, 44 * id + off + h), at);
    off += h;
    at += h;
    n -= h;
  }
  while (n > 0) {
    var piece = vvBody(c, off - 44);
    if (piece.length === 0) return false;
    var k = Math.min(n, piece.length);
    out.set(piece.subarray(0, k), at);
    off += k;
    at += k;
    n -= k;
  }
  return true;
}

// get: the WAVs from clip `from` on, from its byte off, up to max bytes in
// all (and at most a thousand clips), in one buffer (spare, when it is large
// enough): bytes, and segments
// { id, ok, off, at, len, end } (at: where in bytes). A clip that cannot be
// given back comes as { id, ok: false }, checked before any of its bytes go;
// its room in bytes stays unused. The clips are made in order, so each voice
// file is read once.
/** @param {Extract<ToWorker, { type: "get" }>} m */
function vvGet(m) {
  /** @type {Segment[]} */
  var segs = [];
  var total = 0;
  var id = m.from, off = m.off;
  while (id < vvClips.length && total < m.max && segs.length < 1000) {
    var n = Math.min(vvClips[id].size - off, m.max - total);
    var end = off + n === vvClips[id].size;
    segs.push({ id: id, ok: true, off: off, at: total, len: n, end: end });
    total += n;
    if (!end) break;
    id++;
    off = 0;
  }
  // The page hands back the buffer of a piece it has written: it is filled
  // again rather than a new one taken, so the pieces of a save cost no
  // memory the collector has to find.
  var bytes = m.spare && m.spare.byteLength >= total ? new Uint8Array(m.spare, 0, total) : new Uint8Array(total);
  // A read that throws (a picked file gone or changed, which the browser
  // refuses to read) fails the clip being made, not the others asked for.
  /** @param {() => boolean} step */
  var tried = function (step) {
    try {
      return step();
    } catch (err) {
      console.warn("a clip could not be made: " + err);
      vvOpen.file = -1; // its voice file is opened afresh for the next clip
      return false;
    }
  };
  for (var i = 0; i < segs.length; i++) {
    // Every segment is planned ok; the loop turns the ones that fail.
    var s = /** @type {Extract<Segment, { ok: true }>} */ (segs[i]), c = vvClips[s.id];
    if (s.off === 0 && !tried(function () { return vvCheck(s.id); })) {
      segs[i] = { id: s.id, ok: false };
      continue;
    }
    // Its file was read again for another clip meanwhile, or can no longer be.
    if (!tried(function () { return vvOpenFile(c.file) > c.voice && vvCopy(s.id, s.off, s.len, bytes, s.at); })) {
      segs.length = i;
      segs.push({ id: s.id, ok: false });
      break;
    }
  }
  vvPost({ type: "got", req: m.req, segs: segs, bytes: bytes }, [bytes.buffer]);
}

// clip: the whole WAV of clip id as a Blob, for a player or a link; null
// when it cannot be given back.
/** @param {Extract<ToWorker, { type: "clip" }>} m */
function vvClip(m) {
  var blob = null;
  if (vvCheck(m.id)) {
    var c = vvClips[m.id];
    var parts = [];
    for (var off = 0; off < c.size;) {
      var n = Math.min(c.size - off, 4 << 20);
      var bytes = new Uint8Array(n);
      if (!vvCopy(m.id, off, n, bytes, 0)) {
        parts = null;
        break;
      }
      parts.push(bytes);
      off += n;
    }
    if (parts) blob = new Blob(parts, { type: "audio/wav" });
  }
  vvPost({ type: "clip", req: m.req, id: m.id, blob: blob });
}

// run: { files: [{ path, blob }], drive } where each path is relative to the
// mounted folder and drive names what the pass lists: "" for the folder
// itself, else the image's (or the cue sheet's) path in it.
/** @param {Extract<ToWorker, { type: "run" }>} m */
function vvRun(m) {
  var status = 2;
  vvStages.at.run = vvClock();
  try {
    FS.mkdir("/in");
    FS.mkdir("/out");
    FS.mount(WORKERFS, {
      blobs: m.files.map(function (f) { return { name: f.path, data: f.blob }; }),
    }, "/in");
    vvDrive = m.drive === "" ? "/in" : "/in/" + m.drive;
    Module.ccall("vv_list", null, ["string"], [vvDrive]);
    vvPost({ type: "listed-all" });
    var t0 = performance.now();
    vvStages.at.pass = vvClock();
    status = Module.ccall("vv_extract", "number", ["string", "string"], [vvDrive, "/out"]);
    vvStages.pass = performance.now() - t0;
    vvStages.at.passEnd = vvClock();
  } catch (err) {
    console.warn("the run stopped: " + err);
    vvFlush();
    vvPost({ type: "crashed", message: String(err) });
  }
  vvFlush();
  vvPost({ type: "finished", status: status, stages: vvStages });
}

onmessage = function (e) {
  /** @type {ToWorker} */
  var m = e.data;
  vvNear.blob = null;
  vvNear.bytes = new Uint8Array(0);
  try {
    if (m.type === "run") vvRun(m);
    else if (m.type === "get") vvGet(m);
    else if (m.type === "clip") vvClip(m);
  } catch (err) {
    // A clip that cannot be made (no memory for its file, say) fails alone.
    console.warn("a clip could not be made: " + err);
    if (m.type === "get") vvPost({ type: "got", req: m.req, segs: [{ id: m.from, ok: false }] });
    if (m.type === "clip") vvPost({ type: "clip", req: m.req, id: m.id, blob: null });
  }
};
