// Micro-benchmarks of the two scans that touch every byte of a file: the
// sample swap and the record search, each beside the C library's routine that
// sets the pace for the same bytes. The swap is measured in place and as the
// walk does it, out of place into a small buffer that is reused for each
// piece, beside memcpy doing the same. Figures only; nothing is asserted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "voice/voice_bank.h"
#include "voice/x_endian.h"

namespace {

constexpr size_t k_swap_bytes = size_t{64} << 20;
constexpr size_t k_search_bytes = size_t{256} << 20;

std::vector<uint8_t> noise(size_t n) {
  std::vector<uint8_t> b(n);
  uint64_t s = 12345;
  for (auto& x : b) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = static_cast<uint8_t>((s >> 33) % 255);  // never 0xFF, the byte memchr looks for
  }
  return b;
}

void BM_XEndianWidth2InPlace(benchmark::State& state) {
  std::vector<uint8_t> b = noise(k_swap_bytes);
  for (auto _ : state) {
    x_endian(b.data(), b.data(), static_cast<uint32_t>(b.size() / 2), 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> a = noise(k_swap_bytes), b(k_swap_bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

// As the walk swaps a voice: piece after piece into one 256 KiB buffer.
constexpr size_t k_piece = size_t{256} << 10;

void BM_XEndianWidth2IntoSmallBuffer(benchmark::State& state) {
  std::vector<uint8_t> b = noise(k_swap_bytes), piece(k_piece);
  for (auto _ : state) {
    for (size_t at = 0; at < b.size(); at += k_piece) {
      x_endian(b.data() + at, piece.data(), static_cast<uint32_t>(k_piece / 2), 2);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_MemcpyIntoSmallBuffer(benchmark::State& state) {
  std::vector<uint8_t> b = noise(k_swap_bytes), piece(k_piece);
  for (auto _ : state) {
    for (size_t at = 0; at < b.size(); at += k_piece) {
      std::memcpy(piece.data(), b.data() + at, k_piece);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_RecordSearchNoRecord(benchmark::State& state) {
  std::vector<uint8_t> b = noise(k_search_bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vos_find(b.data(), static_cast<uint32_t>(b.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_MemchrAbsentByte(benchmark::State& state) {
  std::vector<uint8_t> b = noise(k_search_bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(b.data(), 0xFF, b.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

}  // namespace

BENCHMARK(BM_XEndianWidth2InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XEndianWidth2IntoSmallBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyIntoSmallBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSearchNoRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrAbsentByte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
