// What a save writes into: a sink, which takes the bytes of one file (a ZIP,
// or one WAV of a folder) piece by piece, and the choice of the ZIP's sink.
//
// A sink owns the piece it is given until its write resolves: the page
// changes none of its bytes before. A sink that keeps a piece longer, or
// hands it to another thread (the streamed download transfers its buffer
// to the service worker), makes a copy of its own first: the bytes of a
// save are views into buffers the worker fills again. owned() is what
// stands between the save and a sink.

/**
 * A piece is never shared memory.
 * @typedef {Uint8Array<ArrayBuffer>} Piece
 * @typedef {"file" | "download" | "blob" | "folder"} SinkKind
 * @typedef {{ name: string, kind: SinkKind,
 *             write(piece: Piece): Promise<void>,
 *             close(): Promise<void>, abort(): Promise<void> }} Sink
 */

var GATHER = 1 << 20; // bytes: writes smaller than this are gathered into pieces this large

// sink, its writes gathered: writes of a few bytes each (a ZIP's headers,
// short clips) cost a file or a download about as much as large ones, so
// they are copied into pieces of their own first; a large one goes as it
// is, and its caller waits for it before changing its bytes.
/**
 * A sink as the save sees it: any bytes, the caller's again once written.
 * @typedef {{ name: string, kind: SinkKind, write(bytes: Uint8Array): Promise<void>,
 *             close(): Promise<void>, abort(): Promise<void> }} ByteSink
 */

/** @param {Sink} sink @returns {ByteSink} */
function owned(sink) {
  var buf = new Uint8Array(GATHER), len = 0;
  var flush = async function () {
    if (len === 0) return;
    var piece = buf.slice(0, len);
    len = 0;
    await sink.write(piece);
  };
  return {
    name: sink.name, kind: sink.kind, abort: function () { return sink.abort(); },
    write: async function (c) {
      if (len + c.length > buf.length) await flush();
      if (c.length >= buf.length) return sink.write(/** @type {Piece} */ (c));
      buf.set(c, len);
      len += c.length;
    },
    close: async function () {
      await flush();
      await sink.close();
    },
  };
}

// Where a ZIP goes, best first: a file the user picks (Chromium); a
// download the service worker streams (over http(s), once the worker
// controls the page); a Blob built in parts (Firefox from file://), which
// the browser may refuse at some size (it is checked before it is
// offered). null: the user cancelled the picker.
/** @returns {Promise<Sink | null>} */
async function zipSink() {
  var name = say("zipName");
  if (typeof window.showSaveFilePicker === "function") return pickedFileSink(name);
  var streamed = await downloadSink(name);
  if (streamed) return streamed;
  return blobSink(name);
}
