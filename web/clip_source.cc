// Making a written WAV again, for the page to play or save it: the page keeps
// no WAV bytes, only where each clip's samples lie. A voice file is loaded
// again through the core's own loader (any kind of image, or a picked file),
// its record is found as the pass found it, and a clip's body is its samples
// swapped piece by piece, as the pass wrote them. The loaded file stays in the
// reused buffer until the next one is opened, so the clips of one voice file
// are made from a single read of it.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drive/drive_search.h"
#include "fileio/file_load.h"
#include "platform/byte_order.h"
#include "platform/disc_name_wasm.h"
#include "voice/voice_bank.h"
#include "voice/voice_rule.h"
#include "voice/x_endian.h"

namespace {

constexpr char k_pattern[] = "D:\\*.SND";
constexpr uint32_t k_piece = 1 << 20;

alignas(16) uint8_t g_piece[k_piece];

drv_entry g_entry;
loaded_file g_file;
unsigned g_voices = 0;  // voices whose samples lie wholly inside the loaded file
uint64_t g_offset[256];
uint32_t g_bytes[256];

// The entries of the record at at that lie wholly inside the file, in order,
// up to the first that does not: the voices the pass could write.
unsigned read_voices(const uint8_t* image, uint64_t size, uint64_t at) {
  if (at > size || k_last_voice_at >= size - at) return 0;
  unsigned count = image[at + k_last_voice_at] + 1u;
  unsigned n = 0;
  for (unsigned k = 0; k < count; ++k) {
    uint64_t entry = at + k_voice_table_at + uint64_t{k_voice_entry_size} * k;
    if (entry > size || 8 > size - entry) break;
    uint64_t off = at + be32_at(image + entry);
    uint64_t len = 2 * (uint64_t{be32_at(image + entry + 4)} + 1);
    if (len > size || off > size - len) break;
    g_offset[n] = off;
    g_bytes[n] = static_cast<uint32_t>(len);
    ++n;
  }
  return n;
}

}  // namespace

extern "C" {

// Loads the index-th voice file the drive's listing holds (counting only the
// names the pass extracts, as vv_list does), which must be named name (the
// name as vv_list told it, in UTF-8: a primary tree's Shift-JIS decoded), and
// finds its voices. Returns the count of voices that can be made, or -1 when
// the file is not where the pass found it or cannot be read now.
EMSCRIPTEN_KEEPALIVE int vv_voice_open(const char* drive, int index, const char* name) {
  file_release(&g_file);
  g_voices = 0;
  if (setenv("VELMORA_DRIVE_D", drive, 1) != 0) return -1;
  drv_search* search = nullptr;
  if (drv_find_first(k_pattern, &search, &g_entry) != 0) return -1;
  int seen = -1;
  int found = -1;
  std::string shown;
  do {
    if (voice_rate(g_entry.name) == 0) continue;
    if (++seen < index) continue;
    if (!disc_name_utf8(g_entry.name, &shown) || shown != name || g_entry.size == 0) break;
    char path[drv_path_cap];
    std::snprintf(path, sizeof path, "%s", k_pattern);
    drv_cut_to_root(search, path, sizeof path);
    if (std::strlen(path) + std::strlen(g_entry.name) >= sizeof path) break;
    std::strcat(path, g_entry.name);
    if (file_load(search, path, g_entry.size, &g_file) != 0) break;
    int64_t at = vos_find(g_file.data, static_cast<uint32_t>(g_file.size));
    g_voices = at < 0 ? 0 : read_voices(g_file.data, g_file.size, static_cast<uint64_t>(at));
    found = static_cast<int>(g_voices);
    break;
  } while (drv_find_next(search, &g_entry) == 0);
  drv_find_close(search);
  return found;
}

// The body bytes of voice voice (0-based) of the open file.
EMSCRIPTEN_KEEPALIVE uint32_t vv_voice_bytes(unsigned voice) {
  return voice < g_voices ? g_bytes[voice] : 0;
}

// Up to 1 MiB of the body of voice voice from byte from (even), swapped as
// the WAV holds it, in a buffer that the next call reuses; *n gets the count
// (0 past the end or for a voice that is not there).
EMSCRIPTEN_KEEPALIVE const uint8_t* vv_voice_piece(unsigned voice, uint32_t from, uint32_t* n) {
  *n = 0;
  if (voice >= g_voices || from >= g_bytes[voice] || from % 2 != 0) return g_piece;
  uint32_t len = g_bytes[voice] - from < k_piece ? g_bytes[voice] - from : k_piece;
  if (x_endian(g_file.data + g_offset[voice] + from, g_piece, len / 2, 2) == 0) *n = len;
  return g_piece;
}

}  // extern "C"
