// A ZIP built in the browser's memory in parts, then offered as a download.

function blobSink(name) {
  var parts = [], size = 0;
  return {
    name: name, kind: "blob",
    write: async function (c) {
      parts.push(new Blob([c]));
      size += c.length;
    },
    close: async function () {
      var blob = new Blob(parts, { type: "application/zip" });
      // A browser that keeps Blobs in memory refuses some past a size, and
      // says so only when they are read: a byte of every part is read.
      try {
        for (var i = 0; i < parts.length; i++) await parts[i].slice(0, 1).arrayBuffer();
        if (blob.size !== size) throw new Error("size");
      } catch (e) {
        parts = null;
        throw new Error(say("tooLarge", { size: mib(size) }));
      }
      parts = null;
      var a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    },
    abort: async function () { parts = null; },
  };
}

// A ZIP writer where web/zip.js has none yet: the entries gather as Blobs
// and the archive is built once whole, then handed to the sink in pieces.
function zipWriter(sink) {
  if (typeof vvZip.writer === "function") return vvZip.writer(sink);
  var entries = [], open = null;
  return {
    begin: async function (name, size, crc) { open = { name: name, crc: crc, parts: [] }; },
    write: async function (c) { open.parts.push(c.slice()); },
    end: async function () { entries.push({ name: open.name, crc: open.crc, blob: new Blob(open.parts) }); open = null; },
    finish: async function () {
      var zip = vvZip.build(entries);
      for (var at = 0; at < zip.size; at += PIECE) {
        await sink.write(new Uint8Array(await zip.slice(at, at + PIECE).arrayBuffer()));
      }
      await sink.close();
    },
  };
}
