// The index of the clips the pass made: what the page knows of each WAV.

// clips[id]: { id, name, file, size, crc, secs, waves, wave, failed, gone },
// in the order the pass wrote them (the worker's numbering).
var clips = [];
var byName = {};
var live = 0; // clips that are neither replaced nor failed
var failedClips = 0;

function takeClips(list, waves) {
  list.forEach(function (c) {
    c.waves = waves;
    c.failed = false;
    c.gone = false;
    var old = byName[c.name];
    // A later file wrote the same name: the console's folder keeps only
    // the later WAV, and so does the page.
    if (old !== undefined && !clips[old].gone) {
      clips[old].gone = true;
      if (!clips[old].failed) live--;
      rowsStale = true;
    }
    byName[c.name] = c.id;
    clips[c.id] = c;
    live++;
    addRowFor(c);
  });
  queueRender();
}

function markFailed(id) {
  var c = clips[id];
  if (!c || c.failed || c.gone) return;
  c.failed = true;
  live--;
  failedClips++;
  queueRender();
}

// With withShown, also what the list shows of each: its length in seconds
// and its waveform's columns (lowest, then highest, in 128ths of full scale).
window.vvPageClips = function (withShown) {
  return clips.filter(function (c) { return c && !c.gone; }).map(function (c) {
    var out = { id: c.id, name: c.name, size: c.size, crc: c.crc, failed: c.failed };
    if (withShown) {
      out.secs = c.secs;
      out.wave = c.wave >= 0 ? Array.from(c.waves.subarray(c.wave, c.wave + 2 * COLUMNS)) : null;
    }
    return out;
  });
};
