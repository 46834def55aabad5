// The compressed hunk map of a CHD version 5, both ways, for our own CHD writer and for the tests
// that read chdman's output. (The program's reader has its own, in disc/.)
//
// The map on disk: a 16-byte header (compressed length 4, offset of the first stored hunk 6, CRC-16
// of the expanded map 2, bits of a length, of a self reference and of a parent reference, 1 each,
// one zero byte), then a bit stream, most significant bit first: a Huffman code of 16 hunk kinds
// (code lengths of at most 8 bits, 4 bits each with 1 as an escape for runs), the kind of each hunk
// in that code (with two run codes), then per hunk what its kind needs: a compressed length and a
// CRC-16, a CRC-16, a self or parent reference, or nothing for the kinds that reuse the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disc/chd_map.h"  // chd_crc16, the CRC-16 of the map and of its hunks

// A hunk's entry as the expanded map holds it.
enum chd_kind : uint8_t {
  chd_codec0 = 0,  // compressed by the header's codec 0 (1..3 likewise)
  chd_uncompressed = 4,
  chd_self = 5,    // a copy of hunk `offset` of this file
  chd_parent = 6,  // unit `offset` of the parent
};

struct chd_map_entry {
  uint8_t kind = chd_uncompressed;  // chd_kind, or 0..3 for codecs
  uint32_t length = 0;              // stored bytes, compressed and uncompressed kinds
  uint64_t offset = 0;              // file offset, hunk number (self) or unit number (parent)
  uint16_t crc = 0;                 // CRC-16 of the hunk's bytes, compressed and uncompressed kinds
};

// The map of entries (stored hunks in hunk order, back to back from their first offset) in its
// compressed form, header first. The hunk and unit sizes let it use the short kinds (self 0/1,
// parent self/0/1) and the runs. Empty when an entry cannot be expressed (out of order).
std::vector<uint8_t> chd_map_encode(const std::vector<chd_map_entry>& map, uint32_t hunk_bytes,
                                    uint32_t unit_bytes);

// The entries of a compressed map (header first) of hunks hunks; false when it is damaged (its CRC
// included) or does not fit in n bytes.
bool chd_map_decode(const uint8_t* p, size_t n, uint32_t hunks, uint32_t hunk_bytes,
                    uint32_t unit_bytes, std::vector<chd_map_entry>* map);

// The expanded 12-byte form of the entries, whose CRC-16 the map header holds.
std::vector<uint8_t> chd_map_expand(const std::vector<chd_map_entry>& map);
