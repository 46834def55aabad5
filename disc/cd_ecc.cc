#include "disc/cd_ecc.h"

#include <array>
#include <cstring>

namespace {

struct tables {
  std::array<uint32_t, 256> edc{};
  std::array<uint8_t, 256> div3{};  // x / (alpha + 1)
};

constexpr tables make_tables() {
  tables t;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xD8018001u : c >> 1;
    t.edc[i] = c;
    uint32_t m = i << 1 ^ (i & 0x80 ? 0x11D : 0);
    t.div3[uint8_t(i ^ m)] = uint8_t(i);  // i * (alpha + 1) = i ^ i*alpha
  }
  return t;
}

constexpr tables k_t = make_tables();

// x * alpha, in arithmetic rather than by table, so that the loops below run over many bytes at
// once.
inline uint8_t times_alpha(uint8_t x) { return uint8_t(x << 1 ^ (0x1D & -(x >> 7))); }

// One family of vectors (P or Q) over the 2236 bytes from sector byte 12 (or a copy with the header
// taken as zero): element k of vector v (v / 2 its column or diagonal, v % 2 its byte plane) lies
// at (v / 2) * major + v % 2 + k * step, wrapping at 2236; its two parity bytes go to out + v and
// out + vectors + v. For a codeword c_0..c_{n-1} the standard asks sum c_i = 0 and
// sum c_i alpha^(n-1-i) = 0; with A the sum of the data bytes and H their Horner sum (so the second
// sum of the data is alpha^2 H), the parity p0 (weight alpha) and p1 (weight 1) solve p0 + p1 = A,
// alpha p0 + p1 = alpha^2 H: p0 = (A + alpha^2 H) / (alpha + 1). The sums run element by element
// over all vectors together (for P the elements of one row lie side by side).
template <int vectors, int length, int major, int step>
void parity(const uint8_t* d, uint8_t* out) {
  uint8_t a[vectors] = {}, h[vectors] = {}, row[vectors];
  int base = 0;
  for (int k = 0; k < length; ++k) {
    const uint8_t* x = d + base;
    if (major != 2) {
      // The two planes' bytes of one word lie side by side (offsets are even, as is 2236).
      for (int w = 0; w < vectors / 2; ++w) {
        int off = base + w * major;
        std::memcpy(row + 2 * w, d + (off >= 2236 ? off - 2236 : off), 2);
      }
      x = row;
    }
    for (int v = 0; v < vectors; ++v) {
      a[v] ^= x[v];
      h[v] = uint8_t(times_alpha(h[v]) ^ x[v]);
    }
    base += step;
    if (base >= 2236) base -= 2236;
  }
  for (int v = 0; v < vectors; ++v) {
    uint8_t p0 = k_t.div3[uint8_t(a[v] ^ times_alpha(times_alpha(h[v])))];
    out[v] = p0;
    out[vectors + v] = uint8_t(p0 ^ a[v]);
  }
}

// P over bytes 12..2075 (at 2076..2247), then Q over 12..2247 (at 2248..2351); d is those 2236
// bytes.
void ecc_into(uint8_t* d, uint8_t* p, uint8_t* q) {
  parity<86, 24, 2, 86>(d, p);
  std::memcpy(d + 2064, p, 172);
  parity<52, 43, 86, 88>(d, q);
}

void put_le32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> 8 * k);
}

// The bytes the parity covers: 12..2075, the header taken as zero in a Mode 2 sector.
void ecc_source(const uint8_t* s, uint8_t* d) {
  std::memcpy(d, s + 12, 2064);
  if (s[15] == 2) std::memset(d, 0, 4);
}

}  // namespace

uint32_t cd_edc(const uint8_t* p, size_t n) {
  uint32_t c = 0;
  for (size_t k = 0; k < n; ++k) c = c >> 8 ^ k_t.edc[(c ^ p[k]) & 0xFF];
  return c;
}

void cd_ecc_generate(uint8_t* s) {
  uint8_t d[2236];
  ecc_source(s, d);
  ecc_into(d, s + 2076, s + 2248);
}

bool cd_ecc_matches(const uint8_t* s) {
  uint8_t d[2236], p[172], q[104];
  ecc_source(s, d);
  ecc_into(d, p, q);
  return std::memcmp(p, s + 2076, 172) == 0 && std::memcmp(q, s + 2248, 104) == 0;
}

void cd_sector_seal(uint8_t* s) {
  static const uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  if (std::memcmp(s, sync, 12) != 0) return;
  if (s[15] == 1) {
    put_le32(s + 2064, cd_edc(s, 2064));
    std::memset(s + 2068, 0, 8);
    cd_ecc_generate(s);
  } else if (s[15] == 2 && (s[18] & 0x20) != 0) {
    put_le32(s + 2348, cd_edc(s + 16, 2332));
  } else if (s[15] == 2) {
    put_le32(s + 2072, cd_edc(s + 16, 2056));
    cd_ecc_generate(s);
  }
}
