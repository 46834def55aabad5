#include "disc/chd_map.h"

#include <array>
#include <cstring>

#include "platform/byte_order.h"

namespace {

// Kinds as the compressed map's stream codes them, beyond those it keeps.
constexpr uint8_t k_code_rle_small = 7;
constexpr uint8_t k_code_rle_large = 8;
constexpr uint8_t k_code_self_0 = 9;
constexpr uint8_t k_code_self_1 = 10;
constexpr uint8_t k_code_parent_self = 11;
constexpr uint8_t k_code_parent_0 = 12;
constexpr uint8_t k_code_parent_1 = 13;
constexpr uint32_t k_symbols = 16;
constexpr uint32_t k_max_bits = 8;

constexpr uint32_t k_hunk_cap = uint32_t{1} << 20;
// 16 bytes a hunk in memory: at most 64 MiB of map, more than any disc needs
// (a CD has under 50,000 hunks).
constexpr uint64_t k_hunk_count_cap = uint64_t{1} << 22;

// Bits taken from the top of each byte first. Past the end it gives zeros
// and remembers that it ran over, as the stream's writer pads it.
struct bit_reader {
  const uint8_t* p;
  size_t n;
  uint64_t pos = 0;  // in bits
  bool over = false;

  uint32_t peek(uint32_t bits) const {
    uint32_t v = 0;
    for (uint32_t k = 0; k < bits; ++k) {
      uint64_t at = pos + k;
      uint32_t bit = at / 8 < n ? (p[at / 8] >> (7 - at % 8)) & 1u : 0u;
      v = v << 1 | bit;
    }
    return v;
  }
  uint64_t read(uint32_t bits) {
    uint64_t v = 0;
    for (uint32_t k = 0; k < bits; k += 16) {
      uint32_t take = bits - k < 16 ? bits - k : 16;
      v = v << take | peek(take);
      pos += take;
    }
    if (pos > uint64_t{n} * 8) over = true;
    return v;
  }
};

// The tree of the kinds: code lengths by runs, then canonical codes, looked
// up by the next k_max_bits bits.
struct huffman {
  uint8_t length[k_symbols] = {};
  uint8_t symbol_at[1u << k_max_bits] = {};
  uint8_t bits_at[1u << k_max_bits] = {};  // 0: no code begins so

  bool import(bit_reader& b) {
    uint32_t at = 0;
    while (at < k_symbols) {
      uint32_t v = static_cast<uint32_t>(b.read(4));
      if (v != 1) {
        length[at++] = static_cast<uint8_t>(v);
        continue;
      }
      v = static_cast<uint32_t>(b.read(4));
      if (v == 1) {
        length[at++] = 1;
        continue;
      }
      uint32_t run = static_cast<uint32_t>(b.read(4)) + 3;
      if (run > k_symbols - at) return false;
      while (run-- != 0) length[at++] = static_cast<uint8_t>(v);
    }
    if (b.over) return false;
    // Canonical codes: the longest first, each length's codes in symbol order.
    uint32_t count[k_max_bits + 1] = {};
    for (uint8_t l : length) {
      if (l > k_max_bits) return false;
      ++count[l];
    }
    uint32_t start[k_max_bits + 1] = {};
    uint32_t next = 0;
    for (uint32_t l = k_max_bits; l > 0; --l) {
      uint32_t sum = next + count[l];
      if (l != 1 && sum % 2 != 0) return false;
      start[l] = next;
      next = sum / 2;
    }
    for (uint32_t s = 0; s < k_symbols; ++s) {
      uint32_t l = length[s];
      if (l == 0) continue;
      uint32_t code = start[l]++;
      if (code >= (1u << l)) return false;
      uint32_t shift = k_max_bits - l;
      for (uint32_t k = code << shift; k < (code + 1) << shift; ++k) {
        symbol_at[k] = static_cast<uint8_t>(s);
        bits_at[k] = static_cast<uint8_t>(l);
      }
    }
    return true;
  }

  // -1 for bits that begin no code.
  int decode(bit_reader& b) const {
    uint32_t k = b.peek(k_max_bits);
    if (bits_at[k] == 0) return -1;
    b.read(bits_at[k]);
    return symbol_at[k];
  }
};

uint64_t be48_at(const uint8_t* p) {
  return uint64_t{be32_at(p)} << 16 | (uint64_t{p[4]} << 8) | p[5];
}

}  // namespace

uint16_t chd_crc16(const uint8_t* p, size_t n, uint16_t start) {
  // Every decoded hunk passes through here: a byte at a time by table.
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t crc = b << 8;
      for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
      t[b] = static_cast<uint16_t>(crc);
    }
    return t;
  }();
  uint16_t crc = start;
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ p[i]) & 0xFF]);
  return crc;
}

int chd_read_header(const uint8_t* p, size_t n, chd_header* h) {
  if (n < 16 || std::memcmp(p, "MComprHD", 8) != 0) return -1;
  const uint32_t length = be32_at(p + 8);
  const uint32_t version = be32_at(p + 12);
  *h = chd_header{};
  h->version = version;
  if (version == 3 || version == 4) return static_cast<int>(version);
  if (version != 5 || length != k_chd_header_v5 || n < k_chd_header_v5) return -1;
  for (int k = 0; k < 4; ++k) h->codecs[k] = be32_at(p + 16 + 4 * k);
  h->logical_bytes = be64_at(p + 32);
  h->map_offset = be64_at(p + 40);
  h->meta_offset = be64_at(p + 48);
  h->hunk_bytes = be32_at(p + 56);
  h->unit_bytes = be32_at(p + 60);
  for (int k = 0; k < 20; ++k) h->has_parent |= p[104 + k] != 0;
  if (h->hunk_bytes == 0 || h->hunk_bytes > k_hunk_cap || h->unit_bytes == 0 ||
      h->hunk_bytes % h->unit_bytes != 0)
    return -1;
  h->hunk_count = h->logical_bytes / h->hunk_bytes + (h->logical_bytes % h->hunk_bytes != 0);
  if (h->hunk_count > k_hunk_count_cap) return -1;
  return 0;
}

uint64_t chd_map_stream_cap(uint64_t hunk_count) { return hunk_count * 7 + 64; }

void chd_plain_map(const chd_header& h, const uint8_t* p, std::vector<chd_hunk>* out) {
  out->assign(static_cast<size_t>(h.hunk_count), chd_hunk{});
  for (uint64_t i = 0; i < h.hunk_count; ++i) {
    chd_hunk& e = (*out)[static_cast<size_t>(i)];
    uint64_t at = be32_at(p + 4 * i);
    if (at == 0) continue;  // a hunk of zeros
    e.kind = k_hunk_stored;
    e.offset = at * h.hunk_bytes;
    e.length = h.hunk_bytes;
  }
}

int chd_decode_map(const chd_header& h, const uint8_t* head, const uint8_t* bits, size_t n,
                   std::vector<chd_hunk>* out) {
  const uint64_t first_offset = be48_at(head + 4);
  const uint16_t map_crc = static_cast<uint16_t>(head[10] << 8 | head[11]);
  const uint32_t length_bits = head[12], self_bits = head[13], parent_bits = head[14];
  if (length_bits > 32 || self_bits > 32 || parent_bits > 48) return -1;
  const size_t count = static_cast<size_t>(h.hunk_count);
  bit_reader b{bits, n};
  huffman tree;
  if (!tree.import(b)) return -1;

  std::vector<uint8_t> codes(count);
  uint8_t last = 0;
  uint64_t run = 0;
  for (size_t i = 0; i < count; ++i) {
    if (run > 0) {
      codes[i] = last;
      --run;
      continue;
    }
    int v = tree.decode(b);
    if (v < 0 || b.over) return -1;
    if (v == k_code_rle_small) {
      int r = tree.decode(b);
      if (r < 0) return -1;
      codes[i] = last;
      run = 2 + static_cast<uint64_t>(r);
    } else if (v == k_code_rle_large) {
      int hi = tree.decode(b), lo = tree.decode(b);
      if (hi < 0 || lo < 0) return -1;
      codes[i] = last;
      run = 2 + 16 + (static_cast<uint64_t>(hi) << 4) + static_cast<uint64_t>(lo);
    } else {
      codes[i] = last = static_cast<uint8_t>(v);
    }
  }
  if (b.over) return -1;

  // The entries, and the 12 bytes a hunk over which the map's CRC is taken:
  // kind, length (24 bits), offset (48 bits), CRC.
  out->assign(count, chd_hunk{});
  uint16_t crc = 0xFFFF;
  uint64_t at = first_offset;
  uint64_t last_self = 0, last_parent = 0;
  const uint64_t units_per_hunk = h.hunk_bytes / h.unit_bytes;
  for (size_t i = 0; i < count; ++i) {
    chd_hunk& e = (*out)[i];
    uint8_t code = codes[i];
    switch (code) {
      case 0:
      case 1:
      case 2:
      case 3:
      case k_hunk_stored:
        e.kind = code;
        e.offset = at;
        e.length =
            code == k_hunk_stored ? h.hunk_bytes : static_cast<uint32_t>(b.read(length_bits));
        e.crc = static_cast<uint16_t>(b.read(16));
        e.has_crc = true;
        at += e.length;
        break;
      case k_hunk_self:
        e.kind = k_hunk_self;
        e.offset = last_self = b.read(self_bits);
        break;
      case k_code_self_1:
        ++last_self;
        [[fallthrough]];
      case k_code_self_0:
        e.kind = k_hunk_self;
        e.offset = last_self;
        break;
      case k_hunk_parent:
        e.kind = k_hunk_parent;
        e.offset = last_parent = b.read(parent_bits);
        break;
      case k_code_parent_self:
        e.kind = k_hunk_parent;
        e.offset = last_parent = i * units_per_hunk;
        break;
      case k_code_parent_1:
        last_parent += units_per_hunk;
        [[fallthrough]];
      case k_code_parent_0:
        e.kind = k_hunk_parent;
        e.offset = last_parent;
        break;
      default:
        return -1;
    }
    if (b.over) return -1;
    // A copy of a hunk comes from one before it, which the writer had seen.
    if (e.kind == k_hunk_self && e.offset >= i) return -1;
    uint8_t r[12];
    r[0] = e.kind;
    r[1] = static_cast<uint8_t>(e.length >> 16);
    r[2] = static_cast<uint8_t>(e.length >> 8);
    r[3] = static_cast<uint8_t>(e.length);
    for (int k = 0; k < 6; ++k) r[4 + k] = static_cast<uint8_t>(e.offset >> (40 - 8 * k));
    r[10] = static_cast<uint8_t>(e.crc >> 8);
    r[11] = static_cast<uint8_t>(e.crc);
    crc = chd_crc16(r, sizeof r, crc);
    // A copy of a copy names the hunk first copied (already so resolved), so
    // that a read finds a hunk's bytes in one step: a chain of copies each of
    // the one before would otherwise be walked whole for every hunk read.
    if (e.kind == k_hunk_self && (*out)[e.offset].kind == k_hunk_self)
      e.offset = (*out)[e.offset].offset;
  }
  if (b.over) return -1;
  if (crc != map_crc) return -1;
  return 0;
}
