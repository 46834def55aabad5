// A sink into the browser's memory: the ZIP gathers as a Blob of parts, and
// once whole is offered as a download of that Blob.

/** @param {string} name @returns {Sink} */
function blobSink(name) {
  /** @type {Blob[] | null} */
  var parts = [];
  var size = 0;
  return {
    name: name, kind: "blob",
    write: async function (piece) {
      parts.push(new Blob([piece]));
      size += piece.length;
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
