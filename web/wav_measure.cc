// What the page shows of a WAV the core writes, taken in the worker from its
// bytes as they are written, so the page never reads the WAV back: its
// CRC-32 for the ZIP, the facts of its 44-byte header and, for 16-bit mono,
// the lowest and highest sample of each of k_columns stretches of it, for its
// waveform. One pass over each written piece while it is still in the
// processor's cache; in wasm memory this runs many times faster than the same
// loops in JavaScript.
#include <emscripten.h>
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t k_columns = 160;
constexpr uint32_t k_head = 44;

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

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The register c (inverted) carried over the eight bytes at p.
inline uint32_t step8(uint32_t c, const uint8_t* p) {
  const auto& t = g_crc.t;
  uint32_t a = c ^ le32(p), b = le32(p + 4);
  return t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
         t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
}

// a times b modulo the CRC's polynomial, both bit-reflected as the register is.
uint32_t mul_mod(uint32_t a, uint32_t b) {
  uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if ((a & m) != 0) {
      p ^= b;
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) != 0 ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

// x to the power 8n modulo the polynomial: what moves a register n bytes on.
uint32_t x_to_8n(uint64_t n) {
  uint32_t p = 1u << 31, sq = 1u << 23;  // x^0, x^8
  while (n != 0) {
    if ((n & 1) != 0) p = mul_mod(sq, p);
    sq = mul_mod(sq, sq);
    n >>= 1;
  }
  return p;
}

// Below this a piece goes in one stream: the two streams' joining costs
// some sixty multiplications of 32 bits.
constexpr size_t k_two_streams = 4096;

// One table lookup waits on the one before it for the register; two halves
// of a piece taken side by side in two registers keep the processor busy
// in between, half as fast again as one stream in wasm. The second half's
// register starts at zero and is joined to the first's at the end (the CRC
// is linear: the first's moved on by the half's length, xored in).
uint32_t crc32(uint32_t crc, const uint8_t* p, size_t n) {
  uint32_t c = ~crc;
  if (n >= k_two_streams) {
    size_t half = n / 16 * 8;
    const uint8_t* q = p + half;
    uint32_t d = 0;
    for (size_t k = 0; k < half; k += 8) {
      c = step8(c, p + k);
      d = step8(d, q + k);
    }
    c = mul_mod(c, x_to_8n(half)) ^ d;
    p += 2 * half;
    n -= 2 * half;
  }
  for (; n >= 8; n -= 8, p += 8) c = step8(c, p);
  while (n-- > 0) c = g_crc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace

// The running measure of one WAV. The page reads the fields through
// vv_measure_fact and vv_measure_wave, never by their layout.
struct wav_measure {
  uint32_t crc = 0;
  uint64_t at = 0;  // bytes measured so far
  uint8_t head[k_head] = {};
  bool has_facts = false;
  uint32_t rate = 0, channels = 0, bits = 0, data = 0;
  uint64_t frames = 0;  // samples the waveform takes: 16-bit mono only, else 0
  int odd = -1;         // the first byte of a sample split between two writes
  int16_t lo[k_columns] = {}, hi[k_columns] = {};
  int8_t wave[2 * k_columns] = {};  // lo then hi, an eighth of their precision
};

namespace {

void take_head(wav_measure& m) {
  m.has_facts = true;
  m.channels = uint32_t{m.head[22]} | uint32_t{m.head[23]} << 8;
  m.rate = le32(m.head + 24);
  m.bits = uint32_t{m.head[34]} | uint32_t{m.head[35]} << 8;
  m.data = le32(m.head + 40);
  m.frames = m.bits == 16 && m.channels == 1 ? m.data >> 1 : 0;
}

void peak(wav_measure& m, uint64_t n, int16_t v) {
  if (n >= m.frames) return;
  uint64_t col = n * k_columns / m.frames;
  if (v < m.lo[col]) m.lo[col] = v;
  if (v > m.hi[col]) m.hi[col] = v;
}

int16_t sample_at(const uint8_t* s, uint64_t k) {
  return static_cast<int16_t>(static_cast<uint16_t>(s[2 * k] | s[2 * k + 1] << 8));
}

// The lowest and highest of the count samples at s (little-endian, as wasm
// memory is), folded into l and h: sixteen at a time in vector registers,
// folded across in three steps. A short clip's columns hold a few samples
// each, where the plain loop is the quicker.
void stretch(const uint8_t* s, uint64_t count, int16_t* l, int16_t* h) {
  int16_t lo = *l, hi = *h;
  uint64_t k = 0;
  if (count >= 32) {
    v128_t vl = wasm_i16x8_splat(lo), vh = wasm_i16x8_splat(hi), wl = vl, wh = vh;
    for (; k + 16 <= count; k += 16) {
      v128_t x = wasm_v128_load(s + 2 * k), y = wasm_v128_load(s + 2 * k + 16);
      vl = wasm_i16x8_min(vl, x);
      vh = wasm_i16x8_max(vh, x);
      wl = wasm_i16x8_min(wl, y);
      wh = wasm_i16x8_max(wh, y);
    }
    vl = wasm_i16x8_min(vl, wl);
    vh = wasm_i16x8_max(vh, wh);
    vl = wasm_i16x8_min(vl, wasm_i16x8_shuffle(vl, vl, 4, 5, 6, 7, 0, 1, 2, 3));
    vh = wasm_i16x8_max(vh, wasm_i16x8_shuffle(vh, vh, 4, 5, 6, 7, 0, 1, 2, 3));
    vl = wasm_i16x8_min(vl, wasm_i16x8_shuffle(vl, vl, 2, 3, 0, 1, 2, 3, 0, 1));
    vh = wasm_i16x8_max(vh, wasm_i16x8_shuffle(vh, vh, 2, 3, 0, 1, 2, 3, 0, 1));
    vl = wasm_i16x8_min(vl, wasm_i16x8_shuffle(vl, vl, 1, 0, 1, 0, 1, 0, 1, 0));
    vh = wasm_i16x8_max(vh, wasm_i16x8_shuffle(vh, vh, 1, 0, 1, 0, 1, 0, 1, 0));
    lo = static_cast<int16_t>(wasm_i16x8_extract_lane(vl, 0));
    hi = static_cast<int16_t>(wasm_i16x8_extract_lane(vh, 0));
  }
  for (; k < count; ++k) {
    int16_t x = sample_at(s, k);
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
  }
  *l = lo;
  *h = hi;
}

// The samples n, n+1, ... (count of them, at p), column by column. Column c
// runs from sample ceil(c * frames / k_columns) up to the next's start; with
// at least a sample to each column the next column is always c + 1, so only
// the first takes a division by the frame count.
void peaks(wav_measure& m, uint64_t n, const uint8_t* p, uint64_t count) {
  uint64_t last = n + count < m.frames ? n + count : m.frames;
  uint64_t at = n;
  uint64_t col = at < last ? at * k_columns / m.frames : 0;
  while (at < last) {
    uint64_t end = ((col + 1) * m.frames + k_columns - 1) / k_columns;
    if (end > last) end = last;
    if (end <= at) end = at + 1;
    stretch(p + 2 * (at - n), end - at, &m.lo[col], &m.hi[col]);
    at = end;
    col = m.frames >= k_columns ? col + 1 : at * k_columns / m.frames;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE wav_measure* vv_measure_new() {
  void* p = std::malloc(sizeof(wav_measure));
  return p != nullptr ? new (p) wav_measure{} : nullptr;
}

EMSCRIPTEN_KEEPALIVE void vv_measure_free(wav_measure* m) { std::free(m); }

// Carries the measure m over the next n bytes of its WAV, at p.
EMSCRIPTEN_KEEPALIVE void vv_measure(wav_measure* m, const uint8_t* p, size_t n) {
  m->crc = crc32(m->crc, p, n);
  size_t i = 0;
  while (m->at < k_head && i < n) m->head[m->at++] = p[i++];
  if (!m->has_facts && m->at == k_head) take_head(*m);
  if (m->frames == 0) {
    m->at += n - i;
    return;
  }
  uint64_t s = (m->at - k_head) >> 1;  // the sample the next byte pair makes
  if (m->odd >= 0 && i < n) {
    peak(*m, s++, static_cast<int16_t>(static_cast<uint16_t>(m->odd | p[i] << 8)));
    ++i;
    ++m->at;
    m->odd = -1;
  }
  uint64_t pairs = (n - i) >> 1;
  peaks(*m, s, p + i, pairs);
  i += 2 * pairs;
  m->at += 2 * pairs;
  if (i < n) {
    m->odd = p[i];
    ++m->at;
  }
}

// The measure's facts: 0 its CRC-32; 1 whether the header was whole; then
// the header's 2 rate, 3 channels, 4 bits a sample and 5 data length; 6 the
// bytes measured (the WAV's whole size, once it is written; WAVs stay under
// 4 GiB).
EMSCRIPTEN_KEEPALIVE uint32_t vv_measure_fact(const wav_measure* m, int k) {
  switch (k) {
    case 0:
      return m->crc;
    case 1:
      return m->has_facts ? 1 : 0;
    case 2:
      return m->rate;
    case 3:
      return m->channels;
    case 4:
      return m->bits;
    case 5:
      return m->data;
    case 6:
      return static_cast<uint32_t>(m->at);
    default:
      return 0;
  }
}

// The waveform for the page's drawing (of 32 rows): the lowest samples, then
// the highest, each its top eight bits.
EMSCRIPTEN_KEEPALIVE const int8_t* vv_measure_wave(wav_measure* m) {
  for (uint32_t k = 0; k < k_columns; ++k) {
    m->wave[k] = static_cast<int8_t>(m->lo[k] >> 8);
    m->wave[k_columns + k] = static_cast<int8_t>(m->hi[k] >> 8);
  }
  return m->wave;
}

// The WAV's first 44 bytes, as far as they were written.
EMSCRIPTEN_KEEPALIVE const uint8_t* vv_measure_head(const wav_measure* m) { return m->head; }

// The CRC-32 of n bytes at p, carried on from crc (0 to start): the page's
// check of a WAV made again against the one the pass wrote.
EMSCRIPTEN_KEEPALIVE uint32_t vv_crc32(uint32_t crc, const uint8_t* p, size_t n) {
  return crc32(crc, p, n);
}

}  // extern "C"
