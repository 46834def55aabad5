// Saving into a folder the user picks (where the browser lets a page write
// one): each WAV a file of it, written as it is made, each through a sink of
// its own. A file cut short is removed, so that what the folder holds is
// only whole WAVs.

/**
 * What a save writes its clips through: a ZIP (web/zip.js's writer) or a
 * folder. A write's bytes may be changed by the caller once it resolves.
 * @typedef {{ begin(name: string, size: number, crc: number): Promise<void>,
 *             write(bytes: Uint8Array): Promise<void>,
 *             end(): Promise<void>, finish(): Promise<void> }} EntryWriter
 */

/** @param {FileSystemDirectoryHandle} dir @returns {EntryWriter & { abort(): Promise<void> }} */
function folderWriter(dir) {
  /** @type {ByteSink | null} */
  var file = null;
  return {
    begin: async function (name) {
      var h = await dir.getFileHandle(name, { create: true });
      var w = await h.createWritable();
      file = owned({
        name: name, kind: "folder",
        write: function (piece) { return w.write(piece); },
        close: function () { return w.close(); },
        abort: async function () {
          await w.abort();
          await dir.removeEntry(name);
        },
      });
    },
    write: function (c) { return file.write(c); },
    end: async function () { await file.close(); file = null; },
    finish: async function () {},
    abort: async function () {
      var f = file;
      file = null;
      if (f) await f.abort();
    },
  };
}
