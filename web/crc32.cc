// The CRC-32 of the ZIP format, for the page's ZIP of the WAVs: taken in the
// worker as each WAV is written, over the bytes in wasm memory, where it runs
// several times faster than in JavaScript.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

namespace {

// Eight tables: eight bytes a step (slicing by 8).
struct crc_tables {
  uint32_t t[8][256];
};

crc_tables make_tables() {
  crc_tables c{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t v = n;
    for (int k = 0; k < 8; ++k) v = (v & 1) != 0 ? 0xEDB88320u ^ (v >> 1) : v >> 1;
    c.t[0][n] = v;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (int s = 1; s < 8; ++s) c.t[s][n] = (c.t[s - 1][n] >> 8) ^ c.t[0][c.t[s - 1][n] & 0xFF];
  }
  return c;
}

const crc_tables g_crc = make_tables();

}  // namespace

extern "C" {

// Carries the CRC-32 crc (0 to begin) over the n bytes at p.
EMSCRIPTEN_KEEPALIVE uint32_t vv_crc32(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = g_crc.t;
  uint32_t c = ~crc;
  while (n >= 8) {
    uint32_t lo =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // extern "C"
