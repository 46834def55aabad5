// libFuzzer target: arbitrary bytes as one loaded .SND image, through the
// search and the voice walk. Beyond the sanitizers' checks it verifies that the
// image is left as the file holds it and that every WAV written is a whole
// file whose header agrees with its length.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/snd_writer.h"
#include "voice/voice_bank.h"

namespace {

char g_dir[] = "/tmp/vv-fuzz-XXXXXX";

// Each input's outputs are removed once checked, so the folder is empty by then.
void remove_dir() { rmdir(g_dir); }

const std::string& out_dir() {
  static const std::string dir = [] {
    if (mkdtemp(g_dir) == nullptr) std::abort();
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
    if (e->d_name[0] == '.') continue;
    std::string path = dir + "/" + e->d_name;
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
  if (size > (1u << 20)) return 0;
  const std::string& dir = out_dir();
  std::vector<uint8_t> image(data, data + size);
  const std::string base = dir + "/F";
  int32_t r =
      vos_extract(image.data(), static_cast<uint32_t>(size), base.c_str(), "D/F.SND", 11000);
  if (r != 0 && r != -1) std::abort();
  if (size > 0 && std::memcmp(image.data(), data, size) != 0) std::abort();
  check_and_remove_outputs(dir);
  return 0;
}
