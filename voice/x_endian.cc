#include "voice/x_endian.h"

#include <cstring>

namespace {

// Every sample of every voice passes through here. Eight bytes, four samples,
// at a time: the masks pick the bytes at even and at odd addresses, which is
// the same whatever the host's byte order, and the loop vectorises.
void swap16_run(const uint8_t* src, uint8_t* dst, uint64_t bytes) {
  constexpr uint64_t k_even = 0x00FF00FF00FF00FFull;
  uint64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t x;
    std::memcpy(&x, src + i, 8);
    x = ((x & k_even) << 8) | ((x >> 8) & k_even);
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < bytes; i += 2) {
    uint8_t first = src[i];
    dst[i] = src[i + 1];
    dst[i + 1] = first;
  }
}

void swap_any_run(const uint8_t* src, uint8_t* dst, uint32_t count, uint8_t width) {
  for (uint64_t e = 0; e < count; ++e) {
    const uint8_t* s = src + e * width;
    uint8_t* d = dst + e * width;
    // Both bytes of a pair are read before either is written: in place or not,
    // the element comes out reversed.
    for (unsigned j = 0; j < width / 2u; ++j) {
      uint8_t kept = s[j];
      d[j] = s[width - 1 - j];
      d[width - 1 - j] = kept;
    }
  }
}

}  // namespace

int32_t x_endian(const uint8_t* src, uint8_t* dst, uint32_t count, uint8_t width) {
  if (width % 2 != 0 || count == 0 || src == nullptr || dst == nullptr) return -501;
  if (width == 2) {
    swap16_run(src, dst, uint64_t{count} * 2);
  } else if (width != 0) {
    swap_any_run(src, dst, count, width);
  }
  return 0;
}
