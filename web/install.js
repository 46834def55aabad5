// Makes the page installable and usable offline where a browser can (over
// http(s)): registers the service worker (web/sw.js). A page opened from disk
// runs without one. When a newer build takes over from the one that served
// this page, the page loads again as that build, unless it is busy.
"use strict";

(function () {
  if (!/^https?:$/.test(location.protocol) || !("serviceWorker" in navigator)) return;
  var sw = navigator.serviceWorker;
  var hadController = !!sw.controller;
  sw.addEventListener("controllerchange", function () {
    // The first install takes over a page of its own build: nothing to do.
    if (!hadController) {
      hadController = true;
      return;
    }
    if (document.body && document.body.dataset.state === "idle") location.reload();
  });
  sw.register("sw.js", { scope: "./", updateViaCache: "none" }).catch(function (e) {
    console.warn("offline use is not available: " + e);
  });
})();
