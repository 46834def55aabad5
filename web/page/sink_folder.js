// Each WAV a file of the picked folder, written as it is made.
function folderWriter(dir) {
  var w = null;
  return {
    begin: async function (name) {
      var h = await dir.getFileHandle(name, { create: true });
      w = await h.createWritable();
    },
    write: function (c) { return w.write(c); },
    end: async function () { await w.close(); w = null; },
    finish: async function () {},
    abort: async function () { if (w) await w.abort(); w = null; },
  };
}
