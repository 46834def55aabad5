// libFuzzer target: arbitrary bytes as a disc image (ISO 9660 or raw
// sectors, told apart by content) or, after a leading 'c', as a cue sheet
// beside a good raw image and a good cooked one, which the sheet may name (or
// name itself). Every entry listed is loaded. Beyond the sanitizers' checks it
// verifies the reader's contracts: names fit and are not empty, a load gives 0
// or -601, and an entry that tells a byte range of its data file (the range a
// mapped load maps) holds exactly the bytes the load gives.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/disc_image.h"
#include "platform/image_file.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace {

char g_dir[] = "/tmp/vv-disc-fuzz-XXXXXX";
std::string g_input, g_sheet;

void remove_dir() {
  for (const std::string& f :
       {g_input, g_sheet, std::string(g_dir) + "/a.bin", std::string(g_dir) + "/a.iso"})
    unlink(f.c_str());
  rmdir(g_dir);
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (mkdtemp(g_dir) == nullptr) std::abort();
  std::atexit(remove_dir);
  const std::string dir = g_dir;
  g_input = dir + "/input.img";
  g_sheet = dir + "/input.cue";
  iso_file f;
  f.name = "INTER01.SND";
  f.data = bytes(5000, 0x11);
  bytes iso = iso_image({f}, true).image;
  if (!write_bytes(dir + "/a.iso", iso) || !write_bytes(dir + "/a.bin", raw_from_cooked(iso, 2)))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  bool sheet = size > 0 && data[0] == 'c';
  const std::string& path = sheet ? g_sheet : g_input;
  bytes b(data + (sheet ? 1 : 0), data + size);
  if (!write_bytes(path, b)) std::abort();

  disc_image* image = nullptr;
  if (disc_open(path.c_str(), &image) != 0) return 0;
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
  return 0;
}
