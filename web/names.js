// Where a file picked with its folder lies in that folder. Chromium gives a
// name that holds a backslash (a name Linux and macOS allow) with the
// backslash turned into a slash in webkitRelativePath, as if it were a
// subfolder; the file's own name keeps it. So the folder parts come from the
// relative path and the last part is the file's own name: "INTER\X.SND" in
// the picked folder's root stays one name there (its WAVs then fail as names
// Windows cannot hold), and "SUB/Y.SND" stays a file of a subfolder.
"use strict";

var vvNames = (function () {
  // file: a File from an input with webkitdirectory (or from a plain pick).
  // Returns { folder, parts, name }: the picked folder's own name, the
  // subfolders between it and the file (none for a file of its root), and
  // the file's name as it is.
  function placeInFolder(file) {
    var rel = file.webkitRelativePath || "";
    var name = file.name;
    var asRelative = name.replace(/\\/g, "/");
    var head;
    if (rel === "") {
      head = "";
    } else if (rel.length > asRelative.length && rel.slice(rel.length - asRelative.length - 1) === "/" + asRelative) {
      head = rel.slice(0, rel.length - asRelative.length - 1);
    } else {
      // A browser that writes the path otherwise: its last part is the name.
      var cut = rel.lastIndexOf("/");
      head = cut < 0 ? "" : rel.slice(0, cut);
      name = rel.slice(cut + 1);
    }
    var parts = head === "" ? [] : head.split("/");
    return { folder: parts.length > 0 ? parts[0] : "", parts: parts.slice(1), name: name };
  }

  // The file's path below the picked folder, "/" between parts: what the
  // worker mounts it under ("INTER\X.SND" for a file of the root).
  function pathInFolder(file) {
    var p = placeInFolder(file);
    return p.parts.concat([p.name]).join("/");
  }

  return { placeInFolder: placeInFolder, pathInFolder: pathInFolder };
})();
