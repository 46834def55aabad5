// The page offers its own install button where the browser offers one.
// and says when it works without a network.
var installButton = /** @type {HTMLButtonElement} */ ($("install"));
var offline = $("offline");
function showInstall() {
  var ready = typeof vvInstall !== "undefined" && vvInstall.offline;
  offline.textContent = ready ? say("offlineReady") : location.protocol === "file:" ? say("offlineFile") : "";
  installButton.hidden = typeof vvInstall === "undefined" || !vvInstall.canInstall;
}
if (typeof vvInstall !== "undefined") {
  vvInstall.onchange = showInstall;
  installButton.addEventListener("click", function () { vvInstall.install(); });
}
