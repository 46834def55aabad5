// A sink into a file the user picks (where the browser lets a page write
// one): the file's own writable, which writes each piece before it resolves.

/** @param {string} name the name suggested @returns {Promise<Sink | null>} null: the user cancelled */
async function pickedFileSink(name) {
  var handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: name,
      types: [{ description: "ZIP", accept: { "application/zip": [".zip"] } }] });
  } catch (e) {
    if (e && e.name === "AbortError") return null;
    throw e;
  }
  var w = await handle.createWritable();
  return {
    name: handle.name, kind: "file",
    write: function (piece) { return w.write(piece); },
    close: function () { return w.close(); },
    abort: function () { return w.abort(); },
  };
}
