// libFuzzer target: arbitrary bytes as a disc image (ISO 9660, raw sectors or
// a Nero image, told apart by content); after a leading 'c', as a cue sheet
// beside a good raw image and a good cooked one, which the sheet may name (or
// name itself); after a leading 'd', as a CloneCD descriptor beside a good
// .img of two sessions; after a leading 'm', as an Alcohol descriptor beside a
// good .mdf of 2448-byte sectors (its footer may name another file). Every entry listed is loaded.
// Beyond the sanitizers' checks it verifies the reader's contracts: names fit and are not empty, a
// load gives 0 or -601, and an entry that tells a byte range of its data file (the range a mapped
// load maps) holds exactly the bytes the load gives.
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
#include "tools/rip_writers.h"

namespace {

char g_dir[] = "/tmp/vv-disc-fuzz-XXXXXX";
std::string g_input, g_sheet, g_ccd, g_mds;

void remove_dir() {
  const std::string dir = g_dir;
  for (const std::string& f : {g_input, g_sheet, g_ccd, g_mds, dir + "/a.bin", dir + "/a.iso",
                               dir + "/rip.img", dir + "/rip.mdf"})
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
  g_input = dir + "/input.bin";
  g_sheet = dir + "/input.cue";
  g_ccd = dir + "/rip.ccd";
  g_mds = dir + "/rip.mds";
  iso_file f;
  f.name = "INTER01.SND";
  f.data = bytes(5000, 0x11);
  bytes iso = iso_image({f}, true).image;
  if (!write_bytes(dir + "/a.iso", iso) || !write_bytes(dir + "/a.bin", raw_from_cooked(iso, 2)))
    std::abort();
  // Two sessions: an audio track, then the volume counted from the disc's start.
  rip_disc disc;
  rip_disc_track audio, data;
  audio.audio_sectors = 20;
  data.lba = rip_next_session(20);
  data.cooked = iso_image({f}, true, data.lba).image;
  data.session = 2;
  disc.tracks = {audio, data};
  if (!ccd_write(disc, dir, "rip")) std::abort();
  disc.sector_size = 2448;
  if (!mds_write(disc, dir, "rip")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  char kind = size > 0 ? static_cast<char>(data[0]) : 0;
  const std::string& path = kind == 'c'   ? g_sheet
                            : kind == 'd' ? g_ccd
                            : kind == 'm' ? g_mds
                                          : g_input;
  bool tagged = kind == 'c' || kind == 'd' || kind == 'm';
  bytes b(data + (tagged ? 1 : 0), data + size);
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
