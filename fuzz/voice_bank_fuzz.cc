// libFuzzer target: arbitrary bytes as one .SND file, loaded the way the
// program loads it (mapped, or read into the reused buffer, or mapped and then
// cut short by another hand before the walk reads it), through the search and
// the voice walk. Beyond the sanitizers' checks it verifies that the loaded
// bytes are left as the file holds them and that every WAV written is a whole
// file whose header agrees with its length, also when the file shrank.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/file_load.h"
#include "tools/snd_writer.h"
#include "voice/voice_bank.h"

namespace {

char g_dir[] = "/tmp/vv-fuzz-XXXXXX";

void remove_dir() {
  unlink((std::string(g_dir) + "/in/F.SND").c_str());
  rmdir((std::string(g_dir) + "/in").c_str());
  rmdir(g_dir);
}

const std::string& work_dir() {
  static const std::string dir = [] {
    if (mkdtemp(g_dir) == nullptr) std::abort();
    if (mkdir((std::string(g_dir) + "/in").c_str(), 0700) != 0) std::abort();
    std::atexit(remove_dir);
    // Every done line and message would otherwise flood the fuzzer's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return std::string(g_dir);
  }();
  return dir;
}

uint32_t le32(const bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void check_and_remove_outputs(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) std::abort();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name == "in") continue;
    // A temporary left behind is a fault too.
    if (name[0] == '.') std::abort();
    std::string path = dir + "/" + name;
    bytes w = read_bytes(path);
    if (w.size() < 44 || std::memcmp(w.data(), "RIFF", 4) != 0) std::abort();
    if (le32(w, 4) != w.size() - 8 || le32(w, 40) != w.size() - 44) std::abort();
    if (le32(w, 24) != 11000 || le32(w, 28) != 22000) std::abort();
    unlink(path.c_str());
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const std::string& dir = work_dir();
  const std::string path = dir + "/in/F.SND";
  if (!write_bytes(path, bytes(data, data + size))) std::abort();

  // The last byte picks the way in; the one before it, where a cut falls.
  const unsigned way = data[size - 1] % 3;
  loaded_file f;
  int32_t loaded = way == 1 ? file_load_read(path.c_str(), size, &f)
                            : file_load(nullptr, path.c_str(), size, &f);
  if (loaded != 0) std::abort();
  bool cut = way == 2 && f.view.base != nullptr;
  if (cut) {
    size_t keep = size >= 2 ? size * data[size - 2] / 256 : 0;
    if (truncate(path.c_str(), static_cast<off_t>(keep)) != 0) std::abort();
  }

  const std::string base = dir + "/F";
  int32_t r = vos_extract(f.data, static_cast<uint32_t>(f.size), base.c_str(), "D/F.SND", 11000);
  if (r != 0 && r != -1) std::abort();
  if (!cut && std::memcmp(f.data, data, size) != 0) std::abort();
  file_release(&f);
  check_and_remove_outputs(dir);
  return 0;
}
