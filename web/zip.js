// ZIP archives of stored (uncompressed) entries, written as a stream: WAV
// samples hardly compress, and a stored entry needs nothing but its size and
// CRC-32, both known before its first byte (the page measures each WAV as it
// is made). So every local header carries the real CRC and sizes, no data
// descriptors follow the entries, and readers that walk the local headers
// (streaming unpackers) see the same facts as those that read the central
// directory.
//
//   var z = vvZip.writer(sink);           // sink: { write(Uint8Array), close() }, both Promises
//   await z.begin(name, size, crc32);     // name: text; size: exact byte count
//   await z.write(chunk); ...             // the entry's bytes, in any pieces
//   await z.end();                        // refused when the bytes or their CRC differ
//   await z.finish();                     // the central directory; the sink is closed
//
// Each promise of the sink is awaited before the next write, so a slow sink
// holds the writer back. A chunk is handed to the sink as it is, not copied:
// the caller must not change it until its write has resolved.
//
// Names are UTF-8 with the format's flag for it (bit 11), so every reader
// shows them in their own characters. ZIP64 fields appear where a size or an
// offset needs them (4 GiB and up), in the local header and the central
// directory alike; the ZIP64 end records and their locator where the count
// (65535 and up), the directory's size or its offset need them. So a disc's
// usual archive stays plain ZIP for every tool, and a larger one is read by
// any tool that knows ZIP64.
"use strict";

var vvZip = (function () {
  var MAX16 = 0xffff;
  var MAX32 = 0xffffffff;
  var SIG_LOCAL = 0x04034b50;
  var SIG_CENTRAL = 0x02014b50;
  var SIG_END = 0x06054b50;
  var SIG_END64 = 0x06064b50;
  var SIG_LOCATOR64 = 0x07064b50;
  var FLAG_UTF8 = 0x0800;

  function put16(v, at, x) { v.setUint16(at, x, true); }
  function put32(v, at, x) { v.setUint32(at, x >>> 0, true); }
  function put64(v, at, x) {
    v.setUint32(at, x % 0x100000000, true);
    v.setUint32(at + 4, Math.floor(x / 0x100000000), true);
  }

  // CRC-32 (the ZIP polynomial), eight bytes a step: the writer checks each
  // entry's bytes against the CRC it was announced with, at a speed that
  // does not hold back a save.
  var crcTables = null;
  function makeTables() {
    var t = new Int32Array(8 * 256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c;
    }
    for (var i = 256; i < 8 * 256; i++) t[i] = (t[i - 256] >>> 8) ^ t[t[i - 256] & 0xff];
    return t;
  }

  // The CRC of bytes, continued from crc (0 to start).
  function crc32(bytes, crc) {
    if (crcTables === null) crcTables = makeTables();
    var t = crcTables;
    var c = ~(crc >>> 0);
    var i = 0;
    var n = bytes.length;
    for (; i + 8 <= n; i += 8) {
      var a = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
      c = t[1792 + (a & 0xff)] ^ t[1536 + ((a >>> 8) & 0xff)] ^ t[1280 + ((a >>> 16) & 0xff)] ^
          t[1024 + (a >>> 24)] ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^
          t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
    }
    for (; i < n; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  // The moment as MS-DOS keeps it, in local time: the format has no earlier
  // year than 1980 and no later than 2107.
  function dosStamp(date) {
    var y = date.getFullYear();
    if (y < 1980) return { time: 0, date: 0x21 };
    if (y > 2107) return { time: 0xbf7d, date: 0xff9f }; // 2107-12-31 23:59:58
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((y - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  var encoder = new TextEncoder();

  // Why a name cannot be an entry's, or "" when it can: the format's
  // separator is "/" alone, and a name never starts at the root.
  function nameFault(name, bytes) {
    if (typeof name !== "string" || name.length === 0) return "an entry needs a name";
    if (name.indexOf("\\") >= 0) return "a backslash is no separator of this format: " + name;
    if (name.charAt(0) === "/") return "an entry's name is relative: " + name;
    if (name.indexOf("\0") >= 0) return "a name holds a NUL";
    if (/[\ud800-\udfff]/.test(name.replace(/[\ud800-\udbff][\udc00-\udfff]/g, ""))) {
      return "a name holds a lone surrogate, which has no UTF-8";
    }
    if (bytes.length > MAX16) return "a name of more than 65535 bytes";
    return "";
  }

  // The local header and the central directory record of an entry.
  function localHeader(e, stamp) {
    var big = e.size >= MAX32;
    var extra = big ? 20 : 0;
    var h = new Uint8Array(30 + e.name.length + extra);
    var v = new DataView(h.buffer);
    put32(v, 0, SIG_LOCAL);
    put16(v, 4, big ? 45 : 20);
    put16(v, 6, FLAG_UTF8);
    put16(v, 8, 0); // stored
    put16(v, 10, stamp.time);
    put16(v, 12, stamp.date);
    put32(v, 14, e.crc);
    put32(v, 18, big ? MAX32 : e.size);
    put32(v, 22, big ? MAX32 : e.size);
    put16(v, 26, e.name.length);
    put16(v, 28, extra);
    h.set(e.name, 30);
    if (big) {
      var at = 30 + e.name.length;
      put16(v, at, 0x0001);
      put16(v, at + 2, 16);
      put64(v, at + 4, e.size); // original
      put64(v, at + 12, e.size); // compressed
    }
    return h;
  }

  function centralRecord(e, stamp) {
    var big = e.size >= MAX32;
    var far = e.offset >= MAX32;
    var extra = big || far ? 4 + (big ? 16 : 0) + (far ? 8 : 0) : 0;
    var r = new Uint8Array(46 + e.name.length + extra);
    var v = new DataView(r.buffer);
    var version = big || far ? 45 : 20;
    put32(v, 0, SIG_CENTRAL);
    // Made on Unix, by a writer of the format's version 6.3 (the one with
    // UTF-8 names): a reader takes the names as UTF-8, where one that sees
    // MS-DOS as the maker converts them from an OEM code page first.
    put16(v, 4, 0x0300 | 63);
    put16(v, 6, version);
    put16(v, 8, FLAG_UTF8);
    put16(v, 10, 0);
    put16(v, 12, stamp.time);
    put16(v, 14, stamp.date);
    put32(v, 16, e.crc);
    put32(v, 20, big ? MAX32 : e.size);
    put32(v, 24, big ? MAX32 : e.size);
    put16(v, 28, e.name.length);
    put16(v, 30, extra);
    put16(v, 32, 0); // comment
    put16(v, 34, 0); // disk
    put16(v, 36, 0); // internal attributes
    put32(v, 38, 0x81a40000); // a regular file, rw-r--r--
    put32(v, 42, far ? MAX32 : e.offset);
    r.set(e.name, 46);
    if (extra > 0) {
      var at = 46 + e.name.length;
      put16(v, at, 0x0001);
      put16(v, at + 2, extra - 4);
      at += 4;
      if (big) {
        put64(v, at, e.size);
        put64(v, at + 8, e.size);
        at += 16;
      }
      if (far) put64(v, at, e.offset);
    }
    return r;
  }

  // The records after the central directory: the ZIP64 end record and its
  // locator when a figure does not fit the classic end record, then that.
  function endRecords(count, dirAt, dirSize) {
    var needs64 = count >= MAX16 || dirAt >= MAX32 || dirSize >= MAX32;
    var out = new Uint8Array((needs64 ? 56 + 20 : 0) + 22);
    var v = new DataView(out.buffer);
    var at = 0;
    if (needs64) {
      put32(v, 0, SIG_END64);
      put64(v, 4, 44); // the record's size after this field
      put16(v, 12, 45);
      put16(v, 14, 45);
      put32(v, 16, 0); // this disk
      put32(v, 20, 0); // the directory's disk
      put64(v, 24, count);
      put64(v, 32, count);
      put64(v, 40, dirSize);
      put64(v, 48, dirAt);
      put32(v, 56, SIG_LOCATOR64);
      put32(v, 60, 0);
      put64(v, 64, dirAt + dirSize); // where the ZIP64 end record is
      put32(v, 72, 1); // disks
      at = 76;
    }
    put32(v, at, SIG_END);
    put16(v, at + 4, 0);
    put16(v, at + 6, 0);
    put16(v, at + 8, Math.min(count, MAX16));
    put16(v, at + 10, Math.min(count, MAX16));
    put32(v, at + 12, Math.min(dirSize, MAX32));
    put32(v, at + 16, Math.min(dirAt, MAX32));
    put16(v, at + 20, 0); // comment
    return out;
  }

  // A streaming writer onto sink. options.date: the entries' time (now).
  function writer(sink, options) {
    var stamp = dosStamp((options && options.date) || new Date());
    var offset = 0; // bytes handed to the sink so far
    var count = 0;
    var central = []; // the directory's records, written at the finish
    var centralSize = 0;
    var open = null; // the entry being written
    var broken = null; // the first fault: every later call is refused with it
    var finished = false;

    function fail(message) {
      if (broken === null) broken = new Error(message);
      return Promise.reject(broken);
    }

    function put(bytes) {
      offset += bytes.length;
      var p;
      try {
        p = Promise.resolve(sink.write(bytes));
      } catch (err) {
        p = Promise.reject(err);
      }
      return p.catch(function (err) {
        if (broken === null) broken = err instanceof Error ? err : new Error(String(err));
        throw broken;
      });
    }

    function begin(name, size, crc) {
      if (broken) return Promise.reject(broken);
      if (finished) return fail("the archive is finished");
      if (open) return fail("an entry is still open: " + open.text);
      var bytes = encoder.encode(String(name));
      var fault = nameFault(name, bytes);
      if (fault) return Promise.reject(new Error(fault)); // the archive so far stays sound
      if (!Number.isSafeInteger(size) || size < 0) return fail("not a byte count: " + size);
      if (!Number.isInteger(crc) || crc < 0 || crc > MAX32) return fail("not a CRC-32: " + crc);
      open = { text: name, name: bytes, size: size, crc: crc >>> 0, offset: offset, got: 0, sum: 0 };
      return put(localHeader(open, stamp));
    }

    function write(chunk) {
      if (broken) return Promise.reject(broken);
      if (!open) return fail("no entry is open");
      if (!(chunk instanceof Uint8Array)) return fail("a chunk is a Uint8Array");
      if (chunk.length > open.size - open.got) {
        return fail(open.text + ": more bytes than the " + open.size + " announced");
      }
      if (chunk.length === 0) return Promise.resolve();
      open.got += chunk.length;
      open.sum = crc32(chunk, open.sum);
      return put(chunk);
    }

    function end() {
      if (broken) return Promise.reject(broken);
      if (!open) return fail("no entry is open");
      var e = open;
      if (e.got !== e.size) return fail(e.text + ": " + e.got + " bytes of the " + e.size + " announced");
      if (e.sum !== e.crc) {
        return fail(e.text + ": the bytes' CRC-32 is " + e.sum.toString(16) + ", not " + e.crc.toString(16));
      }
      open = null;
      var r = centralRecord(e, stamp);
      central.push(r);
      centralSize += r.length;
      count++;
      return Promise.resolve();
    }

    // The directory goes in writes of about 1 MiB, not one per record.
    function finish() {
      if (broken) return Promise.reject(broken);
      if (finished) return fail("the archive is finished");
      if (open) return fail("an entry is still open: " + open.text);
      finished = true;
      var dirAt = offset;
      var i = 0;
      function next() {
        if (i >= central.length) {
          return put(endRecords(count, dirAt, centralSize)).then(function () {
            central = [];
            return sink.close();
          });
        }
        var n = 0, j = i;
        while (j < central.length && (n === 0 || n + central[j].length <= (1 << 20))) n += central[j++].length;
        var block = new Uint8Array(n);
        for (var at = 0; i < j; i++) {
          block.set(central[i], at);
          at += central[i].length;
        }
        return put(block).then(next);
      }
      return next();
    }

    return { begin: begin, write: write, end: end, finish: finish };
  }

  // The whole archive as one Blob, for entries already at hand as Blobs
  // (entries: [{ name, blob, crc }]): the Blobs' bytes are referenced, not
  // read or copied, so their CRCs are trusted as given.
  function build(entries, options) {
    var stamp = dosStamp((options && options.date) || new Date());
    var parts = [];
    var central = [];
    var offset = 0;
    var dirSize = 0;
    entries.forEach(function (x) {
      var bytes = encoder.encode(String(x.name));
      var fault = nameFault(x.name, bytes);
      if (fault) throw new Error(fault);
      var e = { name: bytes, size: x.blob.size, crc: x.crc >>> 0, offset: offset };
      var h = localHeader(e, stamp);
      parts.push(h, x.blob);
      offset += h.length + e.size;
      var r = centralRecord(e, stamp);
      central.push(r);
      dirSize += r.length;
    });
    return new Blob(parts.concat(central, [endRecords(entries.length, offset, dirSize)]),
                    { type: "application/zip" });
  }

  return { writer: writer, build: build, crc32: crc32 };
})();
