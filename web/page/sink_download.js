// A download streamed by the service worker (web/sw.js): it answers a
// fetch of ./vv-download/<id>/<name> with the bytes posted on a port,
// asking for each piece as the download takes it. null where there is no
// such worker (file://, a first visit, a browser without them).
/** @param {string} name @returns {Promise<Sink | null>} */
async function downloadSink(name) {
  var sw = navigator.serviceWorker;
  if (!/^https?:$/.test(location.protocol) || !sw || !sw.controller) return null;
  var ch = new MessageChannel();
  var id = Date.now().toString(36) + Math.random().toString(36).slice(2);
  var credit = 0;
  /** @type {(() => void) | null} */
  var waiting = null;
  /** @type {Error | null} */
  var gone = null;
  /** @type {(ok: boolean) => void} */
  var ready = function () {};
  /** @type {Promise<boolean>} */
  var readyP = new Promise(function (ok) { ready = ok; });
  ch.port1.onmessage = function (e) {
    /** @type {DownloadToPage} */
    var m = e.data || {};
    if (m.type === "ready") ready(true);
    else if (m.type === "pull") credit++;
    else if (m.type === "cancel") gone = new Error(say("downloadCancelled"));
    if (waiting && (credit > 0 || gone)) {
      var w = waiting;
      waiting = null;
      w();
    }
  };
  /** @type {DownloadOpen} */
  var open = { type: "vv-download", id: id, name: name };
  sw.controller.postMessage(open, [ch.port2]);
  var ok = await Promise.race([readyP, new Promise(function (done) { setTimeout(function () { done(false); }, 3000); })]);
  if (!ok) {
    ch.port1.close();
    return null;
  }
  var frame = document.createElement("iframe");
  frame.hidden = true;
  frame.src = "vv-download/" + id + "/" + encodeURIComponent(name);
  document.body.appendChild(frame);
  /** @param {DownloadToWorker} m @param {Transferable[]} [transfer] */
  var tell = function (m, transfer) { ch.port1.postMessage(m, transfer || []); };
  var drop = function () { setTimeout(function () { frame.remove(); ch.port1.close(); }, 60000); };
  return {
    name: name, kind: "download",
    // The service worker keeps what it is sent, after this write resolves:
    // it gets a copy of the piece, whose buffer goes to it, never the
    // buffer the piece is a view of (the page fills that again).
    write: async function (piece) {
      while (credit === 0 && !gone) await new Promise(function (w) { waiting = function () { w(undefined); }; });
      if (gone) throw gone;
      credit--;
      var bytes = piece.slice();
      tell({ type: "chunk", chunk: bytes }, [bytes.buffer]);
    },
    close: async function () { tell({ type: "done" }); drop(); },
    abort: async function () { tell({ type: "abort" }); drop(); },
  };
}
