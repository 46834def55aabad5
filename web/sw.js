// The site's service worker: keeps this build's files so that the page loads
// and runs with the network off, and streams downloads that the page writes
// piece by piece. Registered only over http(s) (web/install.js); a page
// opened from disk runs without it.
//
// The build writes its stamp and its files into the two lines below (see
// web/stamp_sw.cmake): the stamp changes with any byte of the site, so the
// browser's check of this script finds a new build, which then fills a cache
// of its own and drops the older ones.
"use strict";

var VV_BUILD = "@VV_BUILD@";
var VV_FILES = ["@VV_FILES@"];
var CACHE = "vv-site-" + VV_BUILD;

self.addEventListener("install", function (event) {
  // Fetched past the HTTP cache: a file the browser kept from an older build
  // must not be stored under this one.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(VV_FILES.map(function (f) { return new Request(f, { cache: "reload" }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf("vv-site-") === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

// --- Streamed downloads ------------------------------------------------------
//
// The page posts { type: "vv-download", id, name, size? } with a port, and
// then has a frame fetch ./vv-download/<id>/<name>. This worker answers "ready"
// on the port once it holds the id, "pull" each time the download wants a
// piece, and "cancel" when the download is given up; the page answers each
// pull with { type: "chunk", chunk: Uint8Array }, and ends with
// { type: "done" } or { type: "abort" }. So the page never runs ahead of what
// the browser writes to disk by more than a few pieces.

var downloads = {}; // id -> { port, name, size, timer }
var FORGET_MS = 60000; // a download whose fetch never comes

self.addEventListener("message", function (event) {
  var m = event.data || {};
  if (m.type !== "vv-download" || typeof m.id !== "string" || !event.ports[0]) return;
  var port = event.ports[0];
  var d = { port: port, name: String(m.name || "download"), size: m.size, timer: 0 };
  d.timer = setTimeout(function () {
    if (downloads[m.id] === d) {
      delete downloads[m.id];
      port.postMessage({ type: "cancel" });
      port.close();
    }
  }, FORGET_MS);
  downloads[m.id] = d;
  port.postMessage({ type: "ready" });
});

function downloadResponse(d) {
  var port = d.port;
  var waiting = null; // the pull waiting for its piece
  var over = false;
  var stream = new ReadableStream({
    start: function (controller) {
      port.onmessage = function (e) {
        var m = e.data || {};
        if (over) return;
        if (m.type === "chunk" && m.chunk instanceof Uint8Array) {
          controller.enqueue(m.chunk);
        } else if (m.type === "done") {
          over = true;
          controller.close();
          port.close();
        } else if (m.type === "abort") {
          over = true;
          controller.error(new Error("the page gave up the download"));
          port.close();
        } else {
          return;
        }
        if (waiting) {
          var w = waiting;
          waiting = null;
          w();
        }
      };
    },
    pull: function () {
      if (over) return undefined;
      return new Promise(function (resolve) {
        waiting = resolve;
        port.postMessage({ type: "pull" });
      });
    },
    cancel: function () {
      over = true;
      port.postMessage({ type: "cancel" });
      port.close();
    },
  }, new CountQueuingStrategy({ highWaterMark: 4 }));
  var leaf = d.name.replace(/[\r\n"\\]/g, "_");
  var headers = {
    "Content-Type": /\.zip$/i.test(leaf) ? "application/zip" : /\.wav$/i.test(leaf) ? "audio/wav" : "application/octet-stream",
    "Content-Disposition": "attachment; filename=\"" + leaf.replace(/[^\x20-\x7e]/g, "_") + "\"; filename*=UTF-8''" + encodeURIComponent(d.name),
    "Cache-Control": "no-store",
    "X-Content-Type-Options": "nosniff",
  };
  if (typeof d.size === "number" && Number.isSafeInteger(d.size) && d.size >= 0) headers["Content-Length"] = String(d.size);
  return new Response(stream, { headers: headers });
}

// --- The site's files ----------------------------------------------------------

self.addEventListener("fetch", function (event) {
  var req = event.request;
  if (req.method !== "GET") return;
  var url = new URL(req.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var inScope = url.pathname.slice(scope.pathname.length);
  var dl = /^vv-download\/([^/]+)\//.exec(inScope);
  if (dl) {
    var d = downloads[decodeURIComponent(dl[1])];
    if (!d) {
      event.respondWith(new Response("This download is no longer available.", { status: 404 }));
      return;
    }
    delete downloads[decodeURIComponent(dl[1])];
    clearTimeout(d.timer);
    event.respondWith(downloadResponse(d));
    return;
  }
  // This build's files from this build's cache, so that the files of a page
  // are always of one build; what the cache lacks comes from the network.
  var key = inScope === "" ? "index.html" : inScope;
  // This build's cache first. A worker whose build has just been replaced can
  // still be asked for a file after the new one dropped its cache, and a
  // browser may fail a cache read under load: then the network, and with the
  // network off the file of the build now in place, rather than no file.
  var anyCache = function (e) {
    return caches.match(key, { ignoreSearch: true }).catch(function () { return undefined; })
      .then(function (any) {
        if (any) return any;
        throw e;
      });
  };
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key, { ignoreSearch: true });
  }).catch(function () { return undefined; }).then(function (hit) {
    return hit || fetch(req).catch(anyCache);
  }));
});
