/*
 * Turns a list of hunk entries into the compressed map and back. Encoding swaps references for
 * short kinds, folds repeats into run symbols, builds a length-limited Huffman code for those
 * symbols, then writes code lengths, symbols and per-hunk fields; decoding reads them in the same
 * order. Both sides must track the last self and parent reference by the same rules, since the
 * short kinds carry no number. The encoder stores the CRC-16 of the expanded form, and the decoder
 * recomputes it from the entries it rebuilt.
 */
#include "tools/chd_map.h"

#include <algorithm>
#include <queue>

namespace {

using bytes = std::vector<uint8_t>;

// The kinds the bit stream adds to the expanded map's.
enum : uint8_t {
  // The operands of the run codes are symbols of this same alphabet, so 14 and 15 turn up only as
  // operands.
  k_rle_small = 7,     // the last kind again, for 3 + next symbol hunks (this one included)
  k_rle_large = 8,     // the last kind again, for 19 + 16 * next symbol + the one after
  k_self_0 = 9,        // a copy of the hunk the last self reference named
  k_self_1 = 10,       // ... of the one after it
  k_parent_self = 11,  // the parent's unit at this hunk's own place
  k_parent_0 = 12,     // the parent's unit the last parent reference named
  k_parent_1 = 13,     // ... one hunk after it
};
constexpr int k_symbols = 16, k_max_bits = 8;

// Bits leave as whole bytes, so at most 7 wait in acc between calls. flush comes last and pads
// them with zeros: 101 waiting becomes 0xA0.
struct bit_writer {
  bytes out;
  uint32_t acc = 0;
  int n = 0;
  void put(uint64_t v, int bits) {
    for (int k = bits - 1; k >= 0; --k) {
      acc = acc << 1 | uint32_t(v >> k & 1);
      if (++n == 8) out.push_back(uint8_t(acc)), acc = 0, n = 0;
    }
  }
  void flush() {
    if (n != 0) out.push_back(uint8_t(acc << (8 - n))), acc = 0, n = 0;
  }
};

// Past the end peek gives zero bits and skip sets over, so the decoder can run on and test over
// once, after its last read.
struct bit_reader {
  const uint8_t* p;
  size_t n;
  size_t bit = 0;
  bool over = false;
  uint64_t peek(int bits) const {
    uint64_t v = 0;
    for (int k = 0; k < bits; ++k) {
      size_t b = bit + size_t(k);
      v = v << 1 | (b / 8 < n ? p[b / 8] >> (7 - b % 8) & 1 : 0);
    }
    return v;
  }
  void skip(int bits) {
    bit += size_t(bits);
    if (bit > n * 8) over = true;
  }
  uint64_t get(int bits) {
    uint64_t v = peek(bits);
    skip(bits);
    return v;
  }
};

// Codes from lengths, longest first from 0 (the order the map's readers assign them in); false
// when the lengths do not make a complete code (one code of 1 bit alone is allowed).
bool canonical(const int* len, uint32_t* code) {
  uint32_t histo[33] = {};
  for (int s = 0; s < k_symbols; ++s) {
    if (len[s] > k_max_bits) return false;
    histo[len[s]]++;
  }
  // From the longest length down, start is the first code of length l, and halving the end of that
  // range gives the first code one bit shorter. Lengths 1, 2, 2 give the 2-bit codes 00 and 01,
  // then 1 for the 1-bit code.
  uint32_t start = 0;
  for (int l = 32; l > 0; --l) {
    uint32_t next = (start + histo[l]) >> 1;
    if (l != 1 && next * 2 != start + histo[l]) return false;
    histo[l] = start;
    start = next;
  }
  for (int s = 0; s < k_symbols; ++s)
    if (len[s] > 0) code[s] = histo[len[s]]++;
  return true;
}

// Huffman code lengths of at most 8 bits for the symbol counts: where plain Huffman goes deeper,
// the counts are raised together until it does not.
void huffman_lengths(const uint32_t* count, int* len) {
  // Adding the same amount to each used count flattens the weights, and near-equal weights for 16
  // symbols give codes of about 4 bits, so the doubling comes to an end.
  for (uint64_t add = 0;; add = add == 0 ? 1 : add * 2) {
    std::fill(len, len + k_symbols, 0);
    using node = std::pair<uint64_t, int>;  // weight, index into parent
    std::priority_queue<node, std::vector<node>, std::greater<node>> q;
    std::vector<int> up;
    for (int s = 0; s < k_symbols; ++s) {
      up.push_back(-1);
      if (count[s] != 0) q.push({count[s] + add, s});
    }
    // A lone symbol would be its own root with length 0, which means unused, so it gets 1 bit.
    if (q.size() == 1) {
      len[q.top().second] = 1;
      return;
    }
    while (q.size() > 1) {
      node a = q.top();
      q.pop();
      node b = q.top();
      q.pop();
      int parent = int(up.size());
      up.push_back(-1);
      up[size_t(a.second)] = up[size_t(b.second)] = parent;
      q.push({a.first + b.first, parent});
    }
    int deepest = 0;
    for (int s = 0; s < k_symbols; ++s) {
      if (count[s] == 0) continue;
      for (int at = up[size_t(s)]; at != -1; at = up[size_t(at)]) ++len[s];
      deepest = std::max(deepest, len[s]);
    }
    if (deepest <= k_max_bits) return;
  }
}

// The lengths in 4-bit fields: 1 is escaped as 1 1, a run of 3 to 18 of a value as 1 value count-3.
void write_lengths(bit_writer& w, const int* len) {
  for (int s = 0; s < k_symbols;) {
    int v = len[s], run = 1;
    while (s + run < k_symbols && len[s + run] == v) ++run;
    s += run;
    while (run > 0) {
      // The reader takes 1 followed by 1 as a single length of 1, so a run of ones has no short
      // form. Sixteen zeros, by contrast, take three fields: 1, 0, 13.
      if (v == 1) {
        w.put(1, 4), w.put(1, 4), --run;
      } else if (run <= 2) {
        w.put(uint64_t(v), 4), --run;
      } else {
        int take = std::min(run - 3, 15);
        w.put(1, 4), w.put(uint64_t(v), 4), w.put(uint64_t(take), 4);
        run -= take + 3;
      }
    }
  }
}

int bits_for(uint64_t v) {
  int b = 0;
  while (b < 64 && (v >> b) != 0) ++b;
  return b;
}

void put_be(uint8_t* p, uint64_t v, int n) {
  for (int k = 0; k < n; ++k) p[k] = uint8_t(v >> 8 * (n - 1 - k));
}

uint64_t get_be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}

}  // namespace

std::vector<uint8_t> chd_map_expand(const std::vector<chd_map_entry>& map) {
  // Length and CRC are written for references too. The encoder's caller must leave them 0 there,
  // because the decoder rebuilds them as 0 and the CRC-16 of the map would differ.
  bytes out(map.size() * 12, 0);
  for (size_t h = 0; h < map.size(); ++h) {
    const chd_map_entry& e = map[h];
    uint8_t* r = out.data() + h * 12;
    r[0] = e.kind;
    put_be(r + 1, e.length, 3);
    put_be(r + 4, e.offset, 6);
    put_be(r + 10, e.crc, 2);
  }
  return out;
}

std::vector<uint8_t> chd_map_encode(const std::vector<chd_map_entry>& map, uint32_t hunk_bytes,
                                    uint32_t unit_bytes) {
  // unit_bytes must not be 0. Parent references count units, so the parent's next hunk is this
  // many further on.
  const uint64_t units_a_hunk = hunk_bytes / unit_bytes;
  // The short kinds first, then the symbol stream with its runs.
  std::vector<uint8_t> kinds;
  uint64_t last_self = 0, last_parent = 0, first = UINT64_MAX, next = 0, max_len = 0, max_self = 0,
           max_parent = 0;
  for (size_t h = 0; h < map.size(); ++h) {
    const chd_map_entry& e = map[h];
    uint8_t k = e.kind;
    if (k <= chd_uncompressed) {
      // Only this first offset goes into the header; the decoder finds the later ones by adding up
      // lengths.
      if (first == UINT64_MAX) first = next = e.offset;
      if (e.offset != next) return {};  // stored hunks lie back to back, in hunk order
      next += e.kind == chd_uncompressed ? hunk_bytes : e.length;
      if (e.kind == chd_uncompressed && e.length != hunk_bytes) return {};
      max_len = std::max<uint64_t>(max_len, e.length);
    } else if (k == chd_self) {
      if (e.offset >= h) return {};
      // last_self starts at 0, so hunks 10 to 19 copying 0 to 9 become k_self_0 and nine k_self_1,
      // which the run step shortens to k_self_0, k_self_1, k_rle_small, 5.
      if (e.offset == last_self) {
        k = k_self_0;
      } else if (e.offset == last_self + 1) {
        k = k_self_1;
      } else {
        max_self = std::max(max_self, e.offset);
      }
      last_self = e.offset;
    } else if (k == chd_parent) {
      if (e.offset == h * units_a_hunk) {
        k = k_parent_self;
      } else if (e.offset == last_parent) {
        k = k_parent_0;
      } else if (e.offset == last_parent + units_a_hunk) {
        k = k_parent_1;
      } else {
        max_parent = std::max(max_parent, e.offset);
      }
      last_parent = e.offset;
    } else {
      return {};
    }
    kinds.push_back(k);
  }
  std::vector<uint8_t> symbols;
  for (size_t h = 0; h < kinds.size();) {
    size_t run = 1;
    while (h + run < kinds.size() && kinds[h + run] == kinds[h]) ++run;
    symbols.push_back(kinds[h]);
    size_t rest = run - 1;
    while (rest > 0) {
      if (rest < 3) {
        symbols.push_back(kinds[h]), --rest;
      } else if (rest <= 18) {
        symbols.push_back(k_rle_small), symbols.push_back(uint8_t(rest - 3)), rest = 0;
      } else {
        // One large run holds at most 274 hunks. Of 300 equal kinds, 299 follow the first: a run
        // of 274 with operands 15 and 15, then one of 25 with operands 0 and 6.
        size_t take = std::min<size_t>(rest, 19 + 16 * 15 + 15);
        symbols.push_back(k_rle_large);
        symbols.push_back(uint8_t((take - 19) >> 4)), symbols.push_back(uint8_t((take - 19) & 15));
        rest -= take;
      }
    }
    h += run;
  }
  uint32_t count[k_symbols] = {};
  for (uint8_t s : symbols) count[s]++;
  int len[k_symbols];
  uint32_t code[k_symbols] = {};
  huffman_lengths(count, len);
  if (!symbols.empty() && !canonical(len, code)) return {};
  const int len_bits = bits_for(max_len), self_bits = bits_for(max_self),
            parent_bits = bits_for(max_parent);
  bit_writer w;
  write_lengths(w, len);
  for (uint8_t s : symbols) w.put(code[s], len[s]);
  for (size_t h = 0; h < map.size(); ++h) {
    const chd_map_entry& e = map[h];
    switch (kinds[h]) {
      case chd_uncompressed:
        w.put(e.crc, 16);
        break;
      case chd_self:
        w.put(e.offset, self_bits);
        break;
      case chd_parent:
        w.put(e.offset, parent_bits);
        break;
      default:
        // The short kinds land here too; they are above chd_uncompressed, so the test leaves them
        // without a field.
        if (kinds[h] < chd_uncompressed) w.put(e.length, len_bits), w.put(e.crc, 16);
        break;
    }
  }
  w.flush();
  bytes expanded = chd_map_expand(map);
  bytes out(16, 0);
  put_be(out.data(), w.out.size(), 4);
  put_be(out.data() + 4, first == UINT64_MAX ? 0 : first, 6);
  put_be(out.data() + 10, chd_crc16(expanded.data(), expanded.size()), 2);
  out[12] = uint8_t(len_bits);
  out[13] = uint8_t(self_bits);
  out[14] = uint8_t(parent_bits);
  out.insert(out.end(), w.out.begin(), w.out.end());
  return out;
}

bool chd_map_decode(const uint8_t* p, size_t n, uint32_t hunks, uint32_t hunk_bytes,
                    uint32_t unit_bytes, std::vector<chd_map_entry>* map) {
  if (n < 16 || unit_bytes == 0) return false;
  uint64_t stream_n = get_be(p, 4);
  if (stream_n > n - 16) return false;
  bit_reader r{p + 16, size_t(stream_n)};
  int len[k_symbols];
  for (int s = 0; s < k_symbols;) {
    int v = int(r.get(4));
    if (v != 1) {
      len[s++] = v;
      continue;
    }
    v = int(r.get(4));
    if (v == 1) {
      len[s++] = 1;
      continue;
    }
    int rep = int(r.get(4)) + 3;
    if (rep > k_symbols - s) return false;
    while (rep-- > 0) len[s++] = v;
  }
  uint32_t code[k_symbols] = {};
  if (!canonical(len, code)) return false;
  // Indexed by the next 8 bits: a 2-bit code fills the 64 slots that start with it, so one lookup
  // finds the symbol. Slots no code claims stay -1, which symbol() returns without moving on.
  int table[1 << k_max_bits];
  std::fill(table, table + (1 << k_max_bits), -1);
  for (int s = 0; s < k_symbols; ++s)
    if (len[s] > 0)
      for (uint32_t v = code[s] << (k_max_bits - len[s]);
           v < (code[s] + 1) << (k_max_bits - len[s]); ++v)
        table[v] = s;
  auto symbol = [&]() -> int {
    int s = table[r.peek(k_max_bits)];
    if (s >= 0) r.skip(len[s]);
    return s;
  };
  std::vector<uint8_t> kinds(hunks);
  uint8_t last = 0;
  for (uint32_t h = 0, rep = 0; h < hunks; ++h) {
    if (rep > 0) {
      kinds[h] = last, --rep;
      continue;
    }
    int s = symbol();
    if (s < 0) return false;
    if (s == k_rle_small || s == k_rle_large) {
      int a = symbol(), b = s == k_rle_large ? symbol() : 0;
      if (a < 0 || b < 0) return false;
      // rep counts the hunks after this one: k_rle_small with operand 5 covers 8 hunks, this one
      // and 7 more.
      rep = s == k_rle_small ? 2 + uint32_t(a) : 2 + 16 + (uint32_t(a) << 4) + uint32_t(b);
      kinds[h] = last;
    } else {
      kinds[h] = last = uint8_t(s);
    }
  }
  const int len_bits = p[12], self_bits = p[13], parent_bits = p[14];
  // 24 and 48 bits are the widths of length and offset in the expanded entry; hunk numbers have
  // 32.
  if (len_bits > 24 || self_bits > 32 || parent_bits > 48) return false;
  const uint64_t units_a_hunk = hunk_bytes / unit_bytes;
  uint64_t at = get_be(p + 4, 6), last_self = 0, last_parent = 0;
  // *map is overwritten from here on, so after a false result it may hold partial entries or ones
  // that failed the CRC.
  map->assign(hunks, {});
  for (uint32_t h = 0; h < hunks; ++h) {
    chd_map_entry& e = (*map)[h];
    switch (kinds[h]) {
      case 0:
      case 1:
      case 2:
      case 3:
        e.kind = kinds[h], e.offset = at, e.length = uint32_t(r.get(len_bits));
        e.crc = uint16_t(r.get(16)), at += e.length;
        break;
      case chd_uncompressed:
        e.kind = chd_uncompressed, e.offset = at, e.length = hunk_bytes;
        e.crc = uint16_t(r.get(16)), at += hunk_bytes;
        break;
      case chd_self:
        e.kind = chd_self, e.offset = last_self = r.get(self_bits);
        break;
      case chd_parent:
        e.kind = chd_parent, e.offset = last_parent = r.get(parent_bits);
        break;
      case k_self_1:
        // The reference moves on before it is used, so a row of k_self_1 names consecutive hunks.
        ++last_self;
        [[fallthrough]];
      case k_self_0:
        e.kind = chd_self, e.offset = last_self;
        break;
      case k_parent_self:
        // last_parent is set here as well, so that a following k_parent_1 goes on from this place.
        e.kind = chd_parent, e.offset = last_parent = h * units_a_hunk;
        break;
      case k_parent_1:
        last_parent += units_a_hunk;
        [[fallthrough]];
      case k_parent_0:
        e.kind = chd_parent, e.offset = last_parent;
        break;
      // Symbols 14 and 15 are no kinds, and the run codes were used up above.
      default:
        return false;
    }
  }
  if (r.over) return false;
  bytes expanded = chd_map_expand(*map);
  return chd_crc16(expanded.data(), expanded.size()) == get_be(p + 10, 2);
}
