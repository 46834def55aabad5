// The container of a CHD image, version 5: its header and its hunk map.
//
// All numbers are big-endian. The header (124 bytes) holds the tag
// "MComprHD", its length, the version, four codec tags, the logical size,
// the offsets of the map and of the first metadata entry, the bytes of a hunk
// and of a unit (a CD's frame: 2448), and three SHA-1 sums, the last of them
// the parent's (all zero when the image stands alone).
//
// The map says where each hunk lies. With no codec (the first tag 0) it is one
// 4-byte entry a hunk: the hunk's offset in hunks, 0 for a hunk of zeros.
// Otherwise it is compressed: a 16-byte head (the bitstream's length, the
// offset of the first hunk's data in 48 bits, a CRC-16 of the map as
// decoded, and the widths of the lengths, self-references and parent
// references), then a bitstream: a Huffman tree of 16 symbols, each hunk's
// kind by that tree (with runs of the kind before), then for each hunk its
// length and CRC-16 (compressed or stored), the hunk it copies, or its unit
// in the parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t k_chd_header_v5 = 124;

enum chd_hunk_kind : uint8_t {
  k_hunk_codec0 = 0,  // 0..3: compressed with the header's codec of that number
  k_hunk_stored = 4,  // hunk_bytes bytes as they are
  k_hunk_self = 5,    // the same bytes as hunk `offset` of this image
  k_hunk_parent = 6,  // units of the parent image: never read
  k_hunk_zero = 7,    // no bytes stored (an uncompressed map's entry 0): all zero
};

struct chd_hunk {
  uint8_t kind = k_hunk_zero;
  bool has_crc = false;  // a compressed map gives one for compressed and stored hunks
  uint16_t crc = 0;      // CRC-16 of the hunk's hunk_bytes decoded bytes
  uint32_t length = 0;   // bytes stored in the file
  uint64_t offset = 0;   // where they lie; for k_hunk_self the hunk copied (no copy itself)
};

struct chd_header {
  uint32_t version = 0;
  uint32_t codecs[4] = {};
  uint64_t logical_bytes = 0;
  uint64_t map_offset = 0;
  uint64_t meta_offset = 0;
  uint32_t hunk_bytes = 0;
  uint32_t unit_bytes = 0;
  bool has_parent = false;  // the parent's SHA-1 is not all zero
  uint64_t hunk_count = 0;
};

// Reads a header from the first n bytes of a file (n >= 16). Returns 0 with it
// in *h; 3 or 4 (the version, with only h->version set) for the older headers;
// -1 when it is no CHD header or one whose numbers cannot hold: a length that
// is not the version's, a hunk of 0 bytes or over 1 MiB, a unit of 0 bytes or
// one that does not divide the hunk, a logical size of more than 2^22 hunks.
int chd_read_header(const uint8_t* p, size_t n, chd_header* h);

// Decodes a compressed map's head and bitstream (the head's 16 bytes at head,
// the stream's bytes at bits) into one entry a hunk. Returns 0; -1 when the
// stream does not decode, ends early, gives a kind or reference that cannot
// be, or its CRC-16 does not match. A copy's entry names the hunk whose
// bytes it holds, never another copy.
int chd_decode_map(const chd_header& h, const uint8_t* head, const uint8_t* bits, size_t n,
                   std::vector<chd_hunk>* out);

// The most bytes of a compressed map's bitstream (after its head) that its
// decoding can reach for hunk_count hunks: its tree, then at most a code of 8
// bits and 48 bits of length and CRC or reference a hunk. Bytes past them are
// never read, however long the head says the stream is.
uint64_t chd_map_stream_cap(uint64_t hunk_count);

// Reads an uncompressed map: 4 bytes a hunk, n = 4 * hunk_count.
void chd_plain_map(const chd_header& h, const uint8_t* p, std::vector<chd_hunk>* out);

// The CRC-16 (polynomial 0x1021, start 0xFFFF, not reflected) that the map
// keeps of each hunk and of itself.
// start carries a CRC over bytes before p.
uint16_t chd_crc16(const uint8_t* p, size_t n, uint16_t start = 0xFFFF);
