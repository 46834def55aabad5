// Where a ZIP goes: the chooser of the sinks, and a file the user picks.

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
