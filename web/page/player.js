// The player, and a clip saved on its own.

var player = $("player");
var audio = /** @type {HTMLAudioElement} */ ($("audio"));
var nowName = $("now-name");
var saveOne = /** @type {HTMLAnchorElement} */ ($("save-one"));

/** @type {{ id: number, url: string } | null} */
var playing = null;

// The player keeps its room from the start, unseen until a clip is in it,
// so that the first play moves nothing on the page.
/** @param {boolean} on */
function showPlayer(on) {
  player.hidden = false;
  player.style.visibility = on ? "" : "hidden";
}
showPlayer(false);

// Stops what plays, and goes back to its start.
function stopPlaying() {
  if (audio.paused && audio.currentTime === 0) return false;
  audio.pause();
  audio.currentTime = 0;
  return true;
}

// The keys of the player, wherever the focus is but in a field: Escape
// stops playing; P goes from the list to the player, and from the player
// back to its clip's row in the list.
document.addEventListener("keydown", function (e) {
  if (e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return;
  var t = /** @type {Element} */ (e.target);
  if (t && t.closest && t.closest("input, select, textarea")) return;
  if (e.key === "Escape") {
    if (stopPlaying()) e.preventDefault();
  } else if ((e.key === "p" || e.key === "P") && current >= 0 && player.style.visibility !== "hidden") {
    e.preventDefault();
    if (player.contains(t)) focusClip(current);
    else audio.focus();
  }
});

function letGo() {
  if (playing) URL.revokeObjectURL(playing.url);
  playing = null;
  audio.removeAttribute("src");
  audio.load();
  saveOne.removeAttribute("href");
}

// The WAV of clip id, made again by the worker: its message, or null when
// the clip is gone, the worker failed, or a new pick came meanwhile.
async function clipWav(id) {
  var c = clips[id];
  if (!c || c.gone) return null;
  var mine = run;
  var m;
  try {
    m = await ask({ type: "clip", id: id });
  } catch (e) {
    return null;
  }
  return mine === run ? m : null;
}

async function play(id) {
  var m = await clipWav(id);
  if (!m) return;
  var c = clips[id];
  letGo();
  current = id;
  queueRender();
  showPlayer(true);
  nowName.textContent = c.name;
  if (!m.blob) {
    markFailed(id);
    nowName.textContent = say("clipFailed", { name: c.name });
    return;
  }
  playing = { id: id, url: URL.createObjectURL(m.blob) };
  audio.src = playing.url;
  saveOne.href = playing.url;
  saveOne.download = c.name;
  player.setAttribute("data-ready", String(id));
  audio.play().catch(function () { /* a player that may not start by itself waits for its button */ });
}

// A clip saved on its own, as a download of its WAV.
async function saveClip(id) {
  var m = await clipWav(id);
  if (!m) return;
  var c = clips[id];
  if (!m.blob) {
    markFailed(id);
    return;
  }
  var a = document.createElement("a");
  a.href = URL.createObjectURL(m.blob);
  a.download = c.name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
}
