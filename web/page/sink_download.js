// A download streamed by the service worker (web/sw.js): it answers a
// fetch of ./vv-download/<id>/<name> with the bytes posted on a port,
// asking for each piece as the download takes it. null where there is no
// such worker (file://, a first visit, a browser without them).
async function downloadSink(name) {
  var sw = navigator.serviceWorker;
  if (!/^https?:$/.test(location.protocol) || !sw || !sw.controller) return null;
  var ch = new MessageChannel();
  var id = Date.now().toString(36) + Math.random().toString(36).slice(2);
  var credit = 0, waiting = null, gone = null, ready = null;
  var readyP = new Promise(function (ok) { ready = ok; });
  ch.port1.onmessage = function (e) {
    var m = e.data || {};
    if (m.type === "ready") ready(true);
    else if (m.type === "pull") credit++;
    else if (m.type === "cancel") gone = new Error(say("cancelled"));
    if (waiting && (credit > 0 || gone)) {
      var w = waiting;
      waiting = null;
      w();
    }
  };
  sw.controller.postMessage({ type: "vv-download", id: id, name: name }, [ch.port2]);
  var ok = await Promise.race([readyP, new Promise(function (done) { setTimeout(function () { done(false); }, 3000); })]);
  if (!ok) {
    ch.port1.close();
    return null;
  }
  var frame = document.createElement("iframe");
  frame.hidden = true;
  frame.src = "vv-download/" + id + "/" + encodeURIComponent(name);
  document.body.appendChild(frame);
  var drop = function () { setTimeout(function () { frame.remove(); ch.port1.close(); }, 60000); };
  return {
    name: name, kind: "download",
    write: async function (c) {
      while (credit === 0 && !gone) await new Promise(function (w) { waiting = w; });
      if (gone) throw gone;
      credit--;
      var whole = c.byteOffset === 0 && c.byteLength === c.buffer.byteLength;
      var bytes = whole ? c : c.slice();
      ch.port1.postMessage({ type: "chunk", chunk: bytes }, [bytes.buffer]);
    },
    close: async function () { ch.port1.postMessage({ type: "done" }); drop(); },
    abort: async function () { ch.port1.postMessage({ type: "abort" }); drop(); },
  };
}
