#include "fileio/wav_commit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fileio/wav_header.h"
#include "platform/console.h"
#include "platform/new_file.h"
#include "platform/shown_name.h"

namespace {

struct pending_wav {
  new_file file = -1;
  bool named = false;  // under temp; else a file without a name yet
  char name[new_file_path_cap];
  char temp[new_file_path_cap];
  uint8_t header[k_wav_header_size];
  bool header_out = false;  // sent with the first piece: one write per small clip
  uint32_t data_len = 0;
  uint32_t put = 0;
};

pending_wav g_wav;
unsigned long g_serial = 0;
bool g_unnamed_fails = false;  // a link of an unnamed file failed: use none
bool g_swept = false;          // this run has swept the folder it writes to

// The identities of the WAVs this run finished, 16 bytes each: the first
// g_sorted in order, the latest few after them as they came, merged in once
// there are k_unsorted_cap of them, so that neither a look-up nor an addition
// goes through them all each time.
using file_key = std::pair<uint64_t, uint64_t>;
std::vector<file_key> g_written;
size_t g_sorted = 0;
constexpr size_t k_unsorted_cap = 64;

// True when id is that of a WAV this run finished.
bool finished_in_this_run(const new_file_id& id) {
  if (!id.known) return false;
  const file_key k{id.volume, id.index};
  const auto sorted_end = g_written.begin() + static_cast<std::ptrdiff_t>(g_sorted);
  return std::binary_search(g_written.begin(), sorted_end, k) ||
         std::find(sorted_end, g_written.end(), k) != g_written.end();
}

// Notes a WAV just put in place. One whose identity the host cannot tell is
// not kept from being replaced.
void note_finished(const new_file_id& id) {
  if (!id.known) return;
  g_written.push_back({id.volume, id.index});
  if (g_written.size() - g_sorted < k_unsorted_cap) return;
  const auto sorted_end = g_written.begin() + static_cast<std::ptrdiff_t>(g_sorted);
  std::sort(sorted_end, g_written.end());
  std::inplace_merge(g_written.begin(), sorted_end, g_written.end());
  g_sorted = g_written.size();
}

// Which file f is, for note_finished once it is in place.
new_file_id identity_of(new_file f) {
  new_file_id id;
  if (new_file_identity(f, &id) != 0) id = new_file_id{};
  return id;
}

void give_up() {
  if (g_wav.file != -1) new_file_close(g_wav.file);
  if (g_wav.named) new_file_remove(g_wav.temp);
  new_file_disarm();
  g_wav.file = -1;
  g_wav.named = false;
}

// A name in the folder of name that cannot be taken for a WAV and that no
// other run makes: dot first (hidden on POSIX), the final name for whoever
// finds one, the process number and a serial, ".tmp" last.
bool temp_name(char* out, size_t cap, const char* name) {
  static const unsigned long pid = new_file_process_id();
  size_t leaf = new_file_leaf_at(name);
  int n = std::snprintf(out, cap, "%.*s.%s.%lu-%lu.tmp", static_cast<int>(leaf), name, name + leaf,
                        pid, g_serial++);
  return n > 0 && static_cast<size_t>(n) < cap;
}

// Gives the WAV a temporary name: a new file created under it, or, with
// link_open set, the open file without a name linked under it. A taken name
// (a temporary a hard kill left, or anything planted there) is passed by;
// only so many are tried.
bool name_temporary(bool link_open) {
  for (int tries = 0; tries < 100; ++tries) {
    if (!temp_name(g_wav.temp, sizeof g_wav.temp, g_wav.name)) return false;
    // Armed first; the removal takes effect once the file is made under the
    // name, so an interruption never removes an entry that is not ours.
    new_file_arm(g_wav.temp);
    bool exists = false;
    if (link_open) {
      if (new_file_link(g_wav.file, g_wav.temp, &exists) == 0) {
        g_wav.named = true;
        return true;
      }
    } else {
      g_wav.file = new_file_create(g_wav.temp, &exists);
      if (g_wav.file != -1) {
        g_wav.named = true;
        return true;
      }
    }
    new_file_disarm();
    if (!exists) return false;
  }
  return false;
}

// The unnamed file could not be named (a file system that refuses the
// link): its bytes go into a named temporary instead, and every later WAV
// starts with one.
bool copy_to_temporary() {
  g_unnamed_fails = true;
  new_file unnamed = g_wav.file;
  g_wav.file = -1;
  bool copied = name_temporary(false) && new_file_copy(unnamed, g_wav.file) == 0;
  new_file_close(unnamed);
  return copied;
}

}  // namespace

int32_t wav_begin(const char* name, uint32_t count, int32_t rate, uint16_t bits,
                  uint16_t channels) {
  if ((bits != 8 && bits != 16) || name == nullptr || count == 0 || rate == 0 || channels == 0) {
    return -501;
  }
  if (g_wav.file != -1) give_up();
  size_t len = std::strlen(name);
  size_t leaf = new_file_leaf_at(name);
  if (len == 0 || len >= sizeof g_wav.name || name[leaf] == '\0') return -602;
  std::memcpy(g_wav.name, name, len + 1);
  // Once a run, not once a WAV: the look through the folder grows with it.
  if (!g_swept) {
    g_swept = true;
    std::string folder(name, leaf);
    new_file_sweep(folder.c_str());
  }

  // Whole samples only: an odd last byte of 16-bit data is left out, and no
  // pad byte follows odd-length data.
  uint32_t width = bits / 8u;
  g_wav.data_len = count / width * width;
  g_wav.put = 0;
  g_wav.header_out = false;
  wav_header(g_wav.header, g_wav.data_len, rate, bits, channels);

  // A read-only file or a folder of that name is not replaced, as it would
  // not have been opened for writing.
  // Which file is there is asked only once the run has finished a WAV.
  new_file_id there_id;
  int there = new_file_replaceable(name, g_written.empty() ? nullptr : &there_id);
  if (there < 0) return -602;
  if (there == 1 && finished_in_this_run(there_id)) {
    // Why the voice fails, for whoever wonders; standard output keeps the
    // program's own texts. A name from the disc may hold control bytes.
    const std::string line =
        "velmora-voice: " + shown_name(name, true) +
        " is not written: it would replace a WAV file this run wrote (a folder that ignores case "
        "takes names that differ only in case for one)\n";
    con_put_reason(line.c_str());
    return -602;
  }
  g_wav.named = false;
  if (there == 0 && !g_unnamed_fails) {
    // The name is free: a file without a name, named once whole, leaves
    // nothing behind whatever ends the process.
    char folder[new_file_path_cap];
    std::memcpy(folder, name, leaf);
    folder[leaf] = '\0';
    g_wav.file = new_file_create_unnamed(folder);
    if (g_wav.file != -1) return 0;
  }
  return name_temporary(false) ? 0 : -602;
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
  if (!whole) {
    give_up();
    return -602;
  }
  if (!g_wav.named) {
    bool exists = false;
    if (new_file_link(g_wav.file, g_wav.name, &exists) == 0) {
      new_file file = g_wav.file;
      g_wav.file = -1;
      const new_file_id id = identity_of(file);
      // Nothing was under the name before: a file that did not close well
      // simply goes again.
      if (new_file_close(file) != 0) {
        new_file_remove(g_wav.name);
        return -602;
      }
      note_finished(id);
      con_fill("done > %s\n", g_wav.name);
      return 0;
    }
    // The name was taken meanwhile: replace it as any earlier file. A link
    // that fails for any other reason is no failed write: the bytes are there.
    if (!(exists && name_temporary(true)) && !copy_to_temporary()) {
      give_up();
      return -602;
    }
  }
  new_file file = g_wav.file;
  g_wav.file = -1;
  const new_file_id id = identity_of(file);
  if (new_file_close(file) != 0 || new_file_replace(g_wav.temp, g_wav.name) != 0) {
    give_up();
    return -602;
  }
  new_file_disarm();
  g_wav.named = false;
  note_finished(id);
  con_fill("done > %s\n", g_wav.name);
  return 0;
}

void wav_abandon() {
  if (g_wav.file != -1) give_up();
}

void wav_new_run() {
  g_swept = false;
  g_written.clear();
  g_written.shrink_to_fit();
  g_sorted = 0;
}
