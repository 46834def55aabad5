// The player, and a clip saved on its own.

var player = $("player");
var audio = /** @type {HTMLAudioElement} */ ($("audio"));
var nowName = $("now-name");
var saveOne = /** @type {HTMLAnchorElement} */ ($("save-one"));

var playing = null; // { id, url }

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
  player.hidden = false;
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
