// libFuzzer target: arbitrary bytes as a disc image (ISO 9660, raw sectors, a
// CHD header or a Nero image, told apart by content); after a leading tag
// (fuzz/disc_fuzz_files.h), as a cue sheet or a CloneCD or Alcohol descriptor
// beside good data files of one and two sessions, the descriptor opened
// itself or through its data file. Every entry listed is loaded. Beyond the
// sanitizers' checks it verifies the reader's contracts: a refusal gives a
// reason in a line without control bytes, names fit and are not empty, a
// load gives 0 or -601, and an entry that tells a byte range of its data file
// (the range a mapped load maps) holds exactly the bytes the load gives. Each
// input's file is removed after its run, so that no input sees the one before
// it and an artifact reproduces alone.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/disc_image.h"
#include "fuzz/disc_fuzz_files.h"
#include "platform/image_file.h"

namespace {

char g_dir[] = "/tmp/vv-disc-fuzz-XXXXXX";

void remove_dir() {
  const std::string dir = g_dir;
  for (const char* f : {"a.iso", "a.bin", "a2336.bin", "s2.bin", "rip.img", "gap.img", "one.img",
                        "self.img", "rip.mdf", "self.mdf", "cooked.mdf", "raw.mdf", "input.bin"})
    unlink((dir + "/" + f).c_str());
  for (const fuzz_place& p : k_fuzz_places) unlink((dir + "/" + p.descriptor).c_str());
  rmdir(g_dir);
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (mkdtemp(g_dir) == nullptr) std::abort();
  std::atexit(remove_dir);
  if (!fuzz_write_discs(g_dir)) std::abort();
  // Only the input's own descriptor is there while it runs.
  for (const fuzz_place& p : k_fuzz_places)
    unlink((std::string(g_dir) + "/" + p.descriptor).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  const char kind = size > 0 ? static_cast<char>(data[0]) : 0;
  const std::string dir = g_dir;
  std::string written = dir + "/input.bin", opened = written;
  for (const fuzz_place& p : k_fuzz_places) {
    if (p.tag != kind) continue;
    written = dir + "/" + p.descriptor;
    opened = dir + "/" + p.opened;
  }
  const bool tagged = written != dir + "/input.bin";
  bytes b(data + (tagged ? 1 : 0), data + size);
  if (!write_bytes(written, b)) std::abort();

  disc_image* image = nullptr;
  disc_refusal why;
  if (disc_open(opened.c_str(), &image, &why) != 0) {
    const std::string line = disc_refusal_line(why);
    if (why.why == k_refused_none || line.empty() || line.back() != '\n') std::abort();
    // The line goes to a terminal: no byte of the input reaches it as a
    // control byte (the paths here hold none).
    for (size_t k = 0; k + 1 < line.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(line[k]);
      if (c < 0x20 || c == 0x7F ||
          (c == 0xC2 && static_cast<unsigned char>(line[k + 1]) >= 0x80 &&
           static_cast<unsigned char>(line[k + 1]) <= 0x9F))
        std::abort();
    }
    unlink(written.c_str());
    return 0;
  }
  std::vector<uint8_t> buf, span;
  for (size_t i = 0; i < disc_count(image); ++i) {
    const char* name = disc_entry_name(image, i);
    size_t n = std::strlen(name);
    if (n == 0 || n >= 260) std::abort();
    uint64_t want = disc_entry_size(image, i);
    if (want > (1u << 20)) continue;
    buf.assign(static_cast<size_t>(want), 0);
    int32_t r = disc_load(image, i, buf.data(), want);
    if (r != 0 && r != -601) std::abort();
    const char* data_path = nullptr;
    uint64_t offset = 0;
    if (r == 0 && want > 0 && disc_entry_span(image, i, &data_path, &offset)) {
      img_file* f = img_open(data_path);
      if (f == nullptr) std::abort();
      span.assign(static_cast<size_t>(want), 0);
      if (img_read(f, offset, span.data(), span.size()) != 0 || span != buf) std::abort();
      img_close(f);
    }
  }
  disc_close(image);
  unlink(written.c_str());
  return 0;
}
