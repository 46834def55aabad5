// Decoding CHD hunks, a codec at a time, on one core: 256 CD hunks (8 frames each) of raw Mode 1
// sectors holding 16-bit audio samples, as a voice disc's CHD holds them, encoded by our writer's
// encoders. Beside each CD codec, the library alone on the same hunks' sector streams (what the
// split into streams and the ECC made again add shows as the difference), and the ECC alone.
// Figures only.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "disc/cd_ecc.h"
#include "disc/chd_codec.h"
#include "tools/chd_encode.h"
#include "tools/raw_sectors.h"

namespace {

constexpr uint32_t k_frame = 2448, k_hunk = 8 * k_frame, k_hunks = 256;

const bytes& disc_frames() {
  static const bytes frames = [] {
    bytes cooked(size_t(k_hunks) * 8 * 2048);
    for (size_t k = 0; k < cooked.size() / 2; ++k) {
      auto v = int16_t(9000 * std::sin(double(k) * 0.031) + 3000 * std::sin(double(k) * 0.173) +
                       double(k * 7919 % 401) - 200);
      cooked[2 * k] = uint8_t(v), cooked[2 * k + 1] = uint8_t(v >> 8);
    }
    bytes raw = raw_from_cooked(cooked, 1), out;
    for (size_t at = 0; at < raw.size(); at += 2352) {
      out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + 2352));
      out.insert(out.end(), 96, 0);
    }
    return out;
  }();
  return frames;
}

const std::vector<bytes>& packed(uint32_t tag) {
  static std::vector<std::pair<uint32_t, std::vector<bytes>>> cache;
  for (auto& [t, v] : cache)
    if (t == tag) return v;
  std::vector<bytes> v;
  for (uint32_t h = 0; h < k_hunks; ++h) {
    v.push_back(chd_encode_hunk(tag, disc_frames().data() + size_t(h) * k_hunk, k_hunk, k_frame));
    if (v.back().empty()) std::abort();
  }
  cache.emplace_back(tag, std::move(v));
  return cache.back().second;
}

void decode_hunks(benchmark::State& state, uint32_t tag) {
  const std::vector<bytes>& in = packed(tag);
  bytes out(k_hunk);
  size_t stored = 0;
  for (const bytes& b : in) stored += b.size();
  for (auto _ : state) {
    for (const bytes& b : in)
      if (chd_codec_decode(tag, b.data(), b.size(), out.data(), k_hunk, k_frame) != 0) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * k_hunks * k_hunk);
  state.counters["ratio"] = double(stored) / (double(k_hunks) * k_hunk);
}

// The sector stream of a cdlz / cdzl / cdzs hunk: after the 1-byte ECC bitmap and 2-byte length.
void library_alone(benchmark::State& state, uint32_t tag) {
  const std::vector<bytes>& in = packed(tag);
  bytes out(8 * 2352);
  for (auto _ : state) {
    for (const bytes& b : in) {
      size_t n = size_t(b[1]) << 8 | b[2];
      const uint8_t* p = b.data() + 3;
      if (tag == chd_tag('c', 'd', 'z', 'l')) {
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = const_cast<Bytef*>(p), z.avail_in = uInt(n);
        z.next_out = out.data(), z.avail_out = uInt(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        inflateEnd(&z);
      } else if (tag == chd_tag('c', 'd', 'l', 'z')) {
        lzma_options_lzma o{};
        o.dict_size = 24576, o.lc = 3, o.lp = 0, o.pb = 2;
        o.ext_size_low = uint32_t(out.size());
        lzma_filter f[2] = {{LZMA_FILTER_LZMA1EXT, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&s, f) != LZMA_OK) std::abort();
        s.next_in = p, s.avail_in = n, s.next_out = out.data(), s.avail_out = out.size();
        if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) std::abort();
        lzma_end(&s);
      } else {
        if (ZSTD_decompress(out.data(), out.size(), p, n) != out.size()) std::abort();
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * k_hunks * k_hunk);
}

void ecc_alone(benchmark::State& state) {
  bytes s(disc_frames().begin(), disc_frames().begin() + 2352);
  for (auto _ : state) {
    cd_ecc_generate(s.data());
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * k_frame);
}

BENCHMARK_CAPTURE(decode_hunks, cdlz, chd_tag('c', 'd', 'l', 'z'));
BENCHMARK_CAPTURE(library_alone, cdlz, chd_tag('c', 'd', 'l', 'z'));
BENCHMARK_CAPTURE(decode_hunks, cdzl, chd_tag('c', 'd', 'z', 'l'));
BENCHMARK_CAPTURE(library_alone, cdzl, chd_tag('c', 'd', 'z', 'l'));
BENCHMARK_CAPTURE(decode_hunks, cdzs, chd_tag('c', 'd', 'z', 's'));
BENCHMARK_CAPTURE(library_alone, cdzs, chd_tag('c', 'd', 'z', 's'));
BENCHMARK_CAPTURE(decode_hunks, cdfl, chd_tag('c', 'd', 'f', 'l'));
BENCHMARK(ecc_alone);

}  // namespace
