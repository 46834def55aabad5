// Loading a file from a disc image on warm cache: a cooked image (one read of
// the byte range) and a raw Mode 1 image (blocks of sectors stripped to their
// user bytes), beside memcpy of the same bytes. And two crafted cue sheets,
// which must be refused at once: 50,000 FILE lines in a folder of 3,000
// files, and one FILE name of 340,000 "../". Figures only.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/disc_image.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace {

constexpr size_t k_file_bytes = size_t{64} << 20;

struct images {
  std::string cooked, raw;
  images() {
    char dir[] = "/tmp/vv-disc-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    cooked = std::string(dir) + "/v.iso";
    raw = std::string(dir) + "/v.bin";
    iso_file f;
    f.name = "INTER01.SND";
    f.data.resize(k_file_bytes);
    for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = static_cast<uint8_t>(i * 131 >> 3);
    bytes iso = iso_image({f}, false).image;
    if (!write_bytes(cooked, iso) || !write_bytes(raw, raw_from_cooked(iso, 1))) std::abort();
  }
  ~images() {
    unlink(cooked.c_str());
    unlink(raw.c_str());
    rmdir(cooked.substr(0, cooked.rfind('/')).c_str());
  }
};

const images& the_images() {
  static images i;
  return i;
}

void load(benchmark::State& state, const std::string& path) {
  disc_image* d = nullptr;
  if (disc_open(path.c_str(), &d) != 0 || disc_count(d) != 1) {
    state.SkipWithError("image did not open");
    return;
  }
  std::vector<uint8_t> buf(disc_entry_size(d, 0));
  for (auto _ : state) {
    if (disc_load(d, 0, buf.data(), buf.size()) != 0) state.SkipWithError("load failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
  disc_close(d);
}

void BM_ImageLoadCooked(benchmark::State& state) { load(state, the_images().cooked); }
void BM_ImageLoadRawMode1(benchmark::State& state) { load(state, the_images().raw); }

// The crafted sheets, in a folder of 3,000 files with an image among them.
struct sheets {
  std::string dir, many_lines, deep_name;
  sheets() {
    char d[] = "/tmp/vv-cue-bench-XXXXXX";
    if (mkdtemp(d) == nullptr) std::abort();
    dir = d;
    iso_file f;
    f.name = "INTER01.SND";
    f.data.assign(4096, 1);
    if (!write_bytes(dir + "/v.iso", iso_image({f}, false).image)) std::abort();
    for (int i = 0; i < 3000; ++i) {
      if (!write_bytes(dir + "/filler" + std::to_string(i) + ".bin", {})) std::abort();
    }
    std::string text;
    // Short bare names that no file has, so that each would be looked up in
    // the folder's listing: 50,000 lines in less than the 1 MiB a sheet may have.
    for (int i = 0; i < 50000; ++i) text += "FILE t" + std::to_string(i % 3000) + ".bin\n";
    text += "FILE \"v.iso\" BINARY\nTRACK 01 MODE1/2048\n";
    many_lines = dir + "/lines.cue";
    if (!write_bytes(many_lines, bytes(text.begin(), text.end()))) std::abort();
    text = "FILE \"";
    for (int i = 0; i < 340000; ++i) text += "../";
    text += "v.iso\" BINARY\nTRACK 01 MODE1/2048\n";
    deep_name = dir + "/deep.cue";
    if (!write_bytes(deep_name, bytes(text.begin(), text.end()))) std::abort();
  }
  ~sheets() {
    for (int i = 0; i < 3000; ++i) unlink((dir + "/filler" + std::to_string(i) + ".bin").c_str());
    for (const char* n : {"/v.iso", "/lines.cue", "/deep.cue"}) unlink((dir + n).c_str());
    rmdir(dir.c_str());
  }
};

const sheets& the_sheets() {
  static sheets s;
  return s;
}

void open_sheet(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    disc_image* d = nullptr;
    if (disc_open(path.c_str(), &d) == 0) {
      disc_close(d);
      state.SkipWithError("the crafted sheet was taken");
      return;
    }
  }
}

void BM_CueSheetOf50000FileLines(benchmark::State& state) {
  open_sheet(state, the_sheets().many_lines);
}
void BM_CueNameOf340000Ups(benchmark::State& state) { open_sheet(state, the_sheets().deep_name); }

void BM_MemcpyImageFile(benchmark::State& state) {
  std::vector<uint8_t> a(k_file_bytes, 1), b(k_file_bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

}  // namespace

BENCHMARK(BM_ImageLoadCooked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageLoadRawMode1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyImageFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CueSheetOf50000FileLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CueNameOf340000Ups)->Unit(benchmark::kMillisecond);
