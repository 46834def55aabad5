// Loading a file from a disc image on warm cache: a cooked image (one read of
// the byte range) and a raw Mode 1 image (blocks of sectors stripped to their
// user bytes), beside memcpy of the same bytes. Figures only.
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
