// The page's start: its language, its colours, its skip links and its first words.

// The language: chosen now, and switched on the page at any time; what is
// on screen is worded again in it.
function redraw() {
  meanings = Object.create(null);
  logShown.forEach(function (el) { el.remove(); });
  logShown.clear();
  queueLog();
  shown.forEach(function (el) { el.remove(); });
  shown.clear();
  queueRender();
  statusEl.textContent = statusNow();
  saveStatus.textContent = saveStatusNow();
  logToolsSaid.textContent = logToolsNow();
  timeLeft.textContent = timeLeftNow();
  showInstall();
  if (current >= 0 && clips[current] && clips[current].failed) nowName.textContent = say("clipFailed", { name: clips[current].name });
}
vvI18n.init(redraw);
// Worded only now that the language is chosen: init() calls redraw() on a
// switch, not at the start.
showInstall();
vvI18n.switcher($("lang"));
// The waveforms follow the system's light or dark mode.
if (window.matchMedia) {
  var scheme = window.matchMedia("(prefers-color-scheme: dark)");
  var recolour = function () {
    waveColour = "";
    shown.forEach(function (el) { el.remove(); });
    shown.clear();
    queueRender();
  };
  if (scheme.addEventListener) scheme.addEventListener("change", recolour);
}
// The skip links move the focus itself, so that the next Tab goes on
// from where they lead.
document.querySelectorAll("a.skip").forEach(function (a) {
  a.addEventListener("click", function (e) {
    var to = document.getElementById(a.getAttribute("href").slice(1));
    if (!to) return;
    e.preventDefault();
    to.focus();
    to.scrollIntoView({ block: "start" });
  });
});

setStatus(function () { return say("nothing"); });

// The first pick's worker, started now: by the time a file is picked its
// core is compiled.
warmWorker();
