// Finding the voice bank record: a scan of the whole image, so it runs at
// memory speed. A candidate is first tested on its leading four signature
// bytes, many candidates at a time; only where those match are the other six
// offset-signature bytes compared, and only then the 48-byte block.
#include <bit>
#include <cstring>

#include "voice/voice_bank.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(VV_PORTABLE_SEARCH)
#include <emmintrin.h>
#define VV_SEARCH_SSE2 1
#endif

namespace {

bool is_record(const uint8_t* p) {
  return std::memcmp(p, k_offset_signature, sizeof k_offset_signature) == 0 &&
         std::memcmp(p + k_block_signature_at, k_block_signature, sizeof k_block_signature) == 0;
}

uint32_t lead_word() {
  uint32_t w;
  std::memcpy(&w, k_offset_signature, 4);
  return w;
}

}  // namespace

int64_t vos_find(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size < k_signed_size) return -1;
  // The highest candidate whose 64 signed bytes lie inside the image.
  const uint64_t last = uint64_t{size} - k_signed_size;
  const uint32_t lead = lead_word();
  uint64_t o = 0;

#ifdef VV_SEARCH_SSE2
  // Sixteen candidates per step; the 64 bytes loaded at o are inside the image
  // because o <= last. Lanes past last are masked off.
  const __m128i want = _mm_set1_epi32(static_cast<int>(lead));
  for (; o <= last; o += 64) {
    const __m128i* p = reinterpret_cast<const __m128i*>(image + o);
    int m0 = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(p + 0), want)));
    int m1 = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(p + 1), want)));
    int m2 = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), want)));
    int m3 = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(p + 3), want)));
    unsigned mask = static_cast<unsigned>(m0 | (m1 << 4) | (m2 << 8) | (m3 << 12));
    if (mask == 0) continue;
    uint64_t lanes = (last - o) / 4 + 1;
    if (lanes < 16) mask &= (1u << lanes) - 1;
    for (; mask != 0; mask &= mask - 1) {
      unsigned lane = static_cast<unsigned>(std::countr_zero(mask));
      uint64_t c = o + uint64_t{lane} * 4;
      if (is_record(image + c)) return static_cast<int64_t>(c);
    }
  }
  return -1;
#else
  for (; o <= last; o += 4) {
    uint32_t w;
    std::memcpy(&w, image + o, 4);
    if (w == lead && is_record(image + o)) return static_cast<int64_t>(o);
  }
  return -1;
#endif
}
