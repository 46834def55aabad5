// A ZIP file of stored (uncompressed) entries, put together from Blobs: the
// entries' bytes are never copied, only referenced, so a disc's worth of WAVs
// is saved within the page's memory bound. WAV samples hardly compress, and
// stored entries need nothing but a CRC-32 of each entry, which the worker
// takes while the WAV's bytes are at hand (web/wav_measure.cc). ZIP64 records are
// added only when the archive needs them (more than 65535 entries, or entries
// or the directory past 4 GiB), so a disc's archive stays plain ZIP for every
// tool.
"use strict";

var vvZip = (function () {
  function put16(v, at, x) { v.setUint16(at, x, true); }
  function put32(v, at, x) { v.setUint32(at, x >>> 0, true); }
  function put64(v, at, x) {
    v.setUint32(at, x % 0x100000000, true);
    v.setUint32(at + 4, Math.floor(x / 0x100000000), true);
  }

  var MAX32 = 0xffffffff;

  // entries: [{ name, blob, crc }] with each blob under 4 GiB. Returns the
  // archive as a Blob of type application/zip.
  function build(entries) {
    var enc = new TextEncoder();
    var parts = [];
    var central = [];
    var offset = 0;
    var needs64 = entries.length > 0xffff;
    entries.forEach(function (e) {
      var name = enc.encode(e.name);
      var utf8 = /[^\x20-\x7e]/.test(e.name) ? 0x0800 : 0;
      var size = e.blob.size;
      var head = new Uint8Array(30 + name.length);
      var v = new DataView(head.buffer);
      put32(v, 0, 0x04034b50);
      put16(v, 4, 20);
      put16(v, 6, utf8);
      put16(v, 8, 0); // stored
      put16(v, 10, 0); // time: none recorded
      put16(v, 12, 0x21); // date: 1980-01-01
      put32(v, 14, e.crc);
      put32(v, 18, size);
      put32(v, 22, size);
      put16(v, 26, name.length);
      put16(v, 28, 0);
      head.set(name, 30);
      parts.push(head, e.blob);

      var far = offset >= MAX32;
      if (far) needs64 = true;
      var extra = far ? 12 : 0;
      var dir = new Uint8Array(46 + name.length + extra);
      var d = new DataView(dir.buffer);
      put32(d, 0, 0x02014b50);
      put16(d, 4, far ? 45 : 20);
      put16(d, 6, far ? 45 : 20);
      put16(d, 8, utf8);
      put16(d, 10, 0);
      put16(d, 12, 0);
      put16(d, 14, 0x21);
      put32(d, 16, e.crc);
      put32(d, 20, size);
      put32(d, 24, size);
      put16(d, 28, name.length);
      put16(d, 30, extra);
      put16(d, 32, 0);
      put16(d, 34, 0);
      put16(d, 36, 0);
      put32(d, 38, 0);
      put32(d, 42, far ? MAX32 : offset);
      dir.set(name, 46);
      if (far) {
        put16(d, 46 + name.length, 0x0001);
        put16(d, 48 + name.length, 8);
        put64(d, 50 + name.length, offset);
      }
      central.push(dir);
      offset += head.length + size;
    });
    var dirAt = offset;
    var dirSize = central.reduce(function (s, c) { return s + c.length; }, 0);
    if (dirAt >= MAX32 || dirSize >= MAX32) needs64 = true;
    parts.push.apply(parts, central);
    if (needs64) {
      var z = new Uint8Array(56 + 20);
      var w = new DataView(z.buffer);
      put32(w, 0, 0x06064b50);
      put64(w, 4, 44);
      put16(w, 12, 45);
      put16(w, 14, 45);
      put32(w, 16, 0);
      put32(w, 20, 0);
      put64(w, 24, entries.length);
      put64(w, 32, entries.length);
      put64(w, 40, dirSize);
      put64(w, 48, dirAt);
      put32(w, 56, 0x07064b50);
      put32(w, 60, 0);
      put64(w, 64, dirAt + dirSize);
      put32(w, 72, 1);
      parts.push(z);
    }
    var end = new Uint8Array(22);
    var x = new DataView(end.buffer);
    put32(x, 0, 0x06054b50);
    put16(x, 8, needs64 ? 0xffff : entries.length);
    put16(x, 10, needs64 ? 0xffff : entries.length);
    put32(x, 12, needs64 ? MAX32 : dirSize);
    put32(x, 16, needs64 ? MAX32 : dirAt);
    parts.push(end);
    return new Blob(parts, { type: "application/zip" });
  }

  return { build: build };
})();
