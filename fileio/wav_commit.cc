#include "fileio/wav_commit.h"

#include <cstdio>
#include <cstring>

#include "fileio/wav_out.h"
#include "platform/console.h"
#include "platform/new_file.h"

namespace {

struct pending_wav {
  new_file file = -1;
  char name[new_file_path_cap];
  char temp[new_file_path_cap];
  uint8_t header[k_wav_header_size];
  bool header_out = false;  // sent with the first piece: one write per small clip
  uint32_t data_len = 0;
  uint32_t put = 0;
};

pending_wav g_wav;
unsigned long g_serial = 0;

void give_up() {
  if (g_wav.file != -1) new_file_close(g_wav.file);
  new_file_remove(g_wav.temp);
  new_file_disarm();
  g_wav.file = -1;
}

// A name in the folder of name that cannot be taken for a WAV and that no
// other run makes: dot first (hidden on POSIX), the final name for whoever
// finds one, the process number and a serial, ".tmp" last.
bool temp_name(char* out, size_t cap, const char* name) {
  size_t leaf = new_file_leaf_at(name);
  int n = std::snprintf(out, cap, "%.*s.%s.%lu-%lu.tmp", static_cast<int>(leaf), name, name + leaf,
                        new_file_process_id(), g_serial++);
  return n > 0 && static_cast<size_t>(n) < cap;
}

}  // namespace

int32_t wav_begin(const char* name, uint32_t count, int32_t rate, uint16_t bits,
                  uint16_t channels) {
  if ((bits != 8 && bits != 16) || name == nullptr || count == 0 || rate == 0 || channels == 0) {
    return -501;
  }
  if (g_wav.file != -1) give_up();
  size_t len = std::strlen(name);
  if (len == 0 || len >= sizeof g_wav.name || name[new_file_leaf_at(name)] == '\0') return -602;
  std::memcpy(g_wav.name, name, len + 1);

  // Whole samples only: an odd last byte of 16-bit data is left out, and no
  // pad byte follows odd-length data.
  uint32_t width = bits / 8u;
  g_wav.data_len = count / width * width;
  g_wav.put = 0;
  g_wav.header_out = false;
  wav_header(g_wav.header, g_wav.data_len, rate, bits, channels);

  // A taken name (a temporary a hard kill left, or anything planted there)
  // is passed by; only a few are tried before giving up.
  for (int tries = 0; tries < 100; ++tries) {
    if (!temp_name(g_wav.temp, sizeof g_wav.temp, name)) return -602;
    // Armed before it exists: an interruption between the two finds nothing
    // or a file of its own name to remove, never another's.
    new_file_arm(g_wav.temp);
    bool exists = false;
    g_wav.file = new_file_create(g_wav.temp, &exists);
    if (g_wav.file != -1) return 0;
    new_file_disarm();
    if (!exists) return -602;
  }
  return -602;
}

int32_t wav_put(const uint8_t* data, uint32_t n) {
  if (g_wav.file == -1) return -602;
  if (n > g_wav.data_len - g_wav.put) {
    give_up();
    return -602;
  }
  size_t head = g_wav.header_out ? 0 : k_wav_header_size;
  if (new_file_write(g_wav.file, g_wav.header, head, data, n) != 0) {
    give_up();
    return -602;
  }
  g_wav.header_out = true;
  g_wav.put += n;
  return 0;
}

int32_t wav_finish() {
  if (g_wav.file == -1) return -602;
  bool whole = g_wav.put == g_wav.data_len;
  if (whole && !g_wav.header_out) {
    whole = new_file_write(g_wav.file, g_wav.header, k_wav_header_size, nullptr, 0) == 0;
  }
  new_file file = g_wav.file;
  g_wav.file = -1;
  whole = new_file_close(file) == 0 && whole;
  // A read-only file or a folder of the final name is not replaced, as it
  // would not have been opened for writing.
  whole = whole && new_file_may_replace(g_wav.name);
  if (!whole || new_file_rename(g_wav.temp, g_wav.name) != 0) {
    give_up();
    return -602;
  }
  new_file_disarm();
  con_fill("done > %s\n", g_wav.name);
  return 0;
}

void wav_abandon() {
  if (g_wav.file != -1) give_up();
}
