// Makes the page installable and usable offline where a browser can (over
// http(s)): registers the service worker (web/sw.js). A page opened from disk
// runs without one. When a newer build takes over from the one that served
// this page, the page loads again as that build, unless it is busy.
//
// vvInstall tells the page what it can offer: vvInstall.offline (the worker
// is ready: the page works without a network), vvInstall.canInstall (the
// browser offers an install; vvInstall.install() asks the user), and calls
// vvInstall.onchange() when either changes.
"use strict";

var vvInstall = { offline: false, canInstall: false, onchange: null, install: function () { return Promise.resolve(false); } };

(function () {
  var offered = null;
  function changed() {
    if (typeof vvInstall.onchange === "function") vvInstall.onchange();
  }
  // Browsers that install apps offer it once the page qualifies; the page
  // shows its own button for it instead of the browser's banner.
  self.addEventListener("beforeinstallprompt", function (e) {
    e.preventDefault();
    offered = e;
    vvInstall.canInstall = true;
    changed();
  });
  self.addEventListener("appinstalled", function () {
    offered = null;
    vvInstall.canInstall = false;
    changed();
  });
  vvInstall.install = function () {
    if (!offered) return Promise.resolve(false);
    var e = offered;
    offered = null;
    vvInstall.canInstall = false;
    changed();
    return e.prompt().then(function () { return e.userChoice; })
      .then(function (c) { return c && c.outcome === "accepted"; }, function () { return false; });
  };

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
  sw.register("sw.js", { scope: "./", updateViaCache: "none" }).then(function () {
    return sw.ready;
  }).then(function () {
    vvInstall.offline = true;
    changed();
  }).catch(function (e) {
    console.warn("offline use is not available: " + e);
  });
})();
