// Picking: what was picked (files, a folder, a drop) and which of it is the drive.

// A voice file as the listings see it.
function isSnd(name) { return /\.snd$/i.test(name); }

// The sheet-like files that name the image's data files.
var SHEETS = [/\.cue$/i, /\.ccd$/i, /\.mds$/i];

// picked: [{ path, blob }] with path relative to the drive root. The drive
// is the folder of the picked files when a folder or any .SND file was
// picked (the files of a disc, whatever else came with them); else the
// picked image: a sheet when there is one, else the largest file.
function chooseDrive(picked, wasFolder) {
  if (wasFolder || picked.some(function (f) { return isSnd(f.path); })) return "";
  for (var k = 0; k < SHEETS.length; k++) {
    var sheet = picked.find(function (f) { return SHEETS[k].test(f.path) && f.path.indexOf("/") < 0; });
    if (sheet) return sheet.path;
  }
  /** @type {PickedFile | null} */
  var best = null;
  picked.forEach(function (f) {
    if (f.path.indexOf("/") < 0 && !isSnd(f.path) && (best === null || f.blob.size > best.blob.size)) best = f;
  });
  return best ? best.path : "";
}

// The picked folder is the drive's root: its own name goes from each
// path (and is kept, to name the folder in what the page says).
var pickedFolder = "";
function fromFileList(list, wasFolder) {
  var picked = [];
  pickedFolder = "";
  Array.prototype.forEach.call(list, function (file) {
    var path = file.name;
    if (wasFolder && file.webkitRelativePath) {
      path = vvNames.pathInFolder(file);
      pickedFolder = pickedFolder || vvNames.placeInFolder(file).folder;
    }
    if (path) picked.push({ path: path, blob: file });
  });
  return picked;
}

// A dropped folder is read one level deep: only its root is listed. Where
// the browser gives no entries, the dropped files are taken as they are.
async function fromDrop(transfer) {
  var items = transfer.items || [];
  var entries = [];
  for (var i = 0; i < items.length; i++) {
    var en = items[i].webkitGetAsEntry && items[i].webkitGetAsEntry();
    if (en) entries.push(en);
  }
  if (entries.length === 0) return { picked: fromFileList(transfer.files, false), folder: false };
  var fileOf = function (en) { return new Promise(function (ok, bad) { en.file(ok, bad); }); };
  if (entries.length === 1 && entries[0].isDirectory) {
    var reader = entries[0].createReader();
    var all = [];
    for (;;) {
      var batch = await new Promise(function (ok, bad) { reader.readEntries(ok, bad); });
      if (batch.length === 0) break;
      all = all.concat(batch);
    }
    var picked = [];
    for (var j = 0; j < all.length; j++) {
      if (all[j].isFile) picked.push({ path: all[j].name, blob: await fileOf(all[j]) });
    }
    return { picked: picked, folder: true, name: entries[0].name };
  }
  var files = [];
  for (var k = 0; k < entries.length; k++) {
    if (entries[k].isFile) files.push({ path: entries[k].name, blob: await fileOf(entries[k]) });
  }
  return { picked: files, folder: false };
}

/** @param {Event} e */
function pickedFiles(e) { return /** @type {HTMLInputElement} */ (e.target).files; }
$("pick").addEventListener("change", function (e) { start(fromFileList(pickedFiles(e), false), false, ""); });
$("pick-folder").addEventListener("change", function (e) {
  var picked = fromFileList(pickedFiles(e), true);
  start(picked, true, pickedFolder);
});

var drop = $("drop");
document.addEventListener("dragover", function (e) { e.preventDefault(); drop.classList.add("over"); });
document.addEventListener("dragleave", function () { drop.classList.remove("over"); });
document.addEventListener("drop", async function (e) {
  e.preventDefault();
  drop.classList.remove("over");
  var got = await fromDrop(e.dataTransfer);
  start(got.picked, got.folder, got.name || "");
});
