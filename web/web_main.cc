// The web page's entry points, called by its worker: the drive is the picked
// files, mounted at a path, where the console's is a typed letter. Everything
// after that is the console's own pass.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "disc/disc_refusal.h"
#include "drive/drive_search.h"
#include "extract/extract_pass.h"
#include "platform/console.h"
#include "platform/disc_name_wasm.h"
#include "voice/voice_rule.h"

namespace {

// The letter the page's drive is known by inside: no one types it.
constexpr char k_pattern[] = "D:\\*.SND";

// Tells the page one voice file the pass will go through (for its progress),
// by the name its clips are made again under (vv_voice_open), in UTF-8.
EM_JS(void, vv_listed, (const char* name, double size),
      { Module["vvListed"](UTF8ToString(name), size); });

// Tells the page why the drive lists nothing, as the reader's value: the page
// words it in its own language where the console prints one English line.
EM_JS(void, vv_refused,
      (int why, int kind, const char* path, const char* file, const char* folder, int line,
       int track, const char* mode),
      {
        Module["vvRefused"](why, kind, UTF8ToString(path), UTF8ToString(file), UTF8ToString(folder),
                            line, track, UTF8ToString(mode));
      });

bool map_drive(const char* drive) { return setenv("VELMORA_DRIVE_D", drive, 1) == 0; }

drv_entry g_entry;

}  // namespace

extern "C" {

// Lists the voice files the pass over drive (a folder or a disc image) will
// extract, in its order, without reading them: what the page's progress bar
// counts. A drive that cannot be listed lists nothing and tells the page why.
EMSCRIPTEN_KEEPALIVE void vv_list(const char* drive) {
  if (!map_drive(drive)) return;
  drv_search* search = nullptr;
  disc_refusal why;
  if (drv_find_first(k_pattern, &search, &g_entry, &why) != 0) {
    vv_refused(why.why, why.kind, why.path.c_str(), why.file.c_str(), why.folder.c_str(), why.line,
               why.track, why.mode.c_str());
    return;
  }
  std::string shown;
  do {
    if (voice_rate(g_entry.name) == 0) continue;
    // A name that is no text keeps its place in the order; its clips cannot be made again.
    if (!disc_name_utf8(g_entry.name, &shown)) shown = "?";
    vv_listed(shown.c_str(), static_cast<double>(g_entry.size));
  } while (drv_find_next(search, &g_entry) == 0);
  drv_find_close(search);
}

// Runs the console's pass over drive, writing the WAVs into out (a folder
// that exists). Returns 0 when the pass went through the whole listing; 1 when
// it went through what it could, but the listing broke off; 2 when it could
// not start (nothing to list: the console's start-up failure).
EMSCRIPTEN_KEEPALIVE int vv_extract(const char* drive, const char* out) {
  if (!map_drive(drive) || chdir(out) != 0) return 2;
  con_open();
  bool started = false;
  int32_t status = extract_pass(k_pattern, &started);
  con_close();
  if (!started) return 2;
  return status == 0 ? 0 : 1;
}

}  // extern "C"
