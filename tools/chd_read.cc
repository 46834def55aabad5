/*
 * Loads a CHD file and rebuilds its hunks in one buffer. It takes the header fields and the
 * metadata chain, then follows one of two maps: plain positions when the first codec is 0,
 * otherwise the compressed map through chd_map_decode. *c is filled along the way, so after an
 * error it holds what was read up to then.
 */
#include "tools/chd_read.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "disc/chd_codec.h"

namespace {

uint64_t be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}

}  // namespace

std::string chd_read_whole(const std::string& file, chd_whole* c) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty and ends here too.
  if (f.size() < 124 || std::memcmp(f.data(), "MComprHD", 8) != 0) return "not a CHD";
  if (be(&f[12], 4) != 5) return "not version 5";
  for (int k = 0; k < 4; ++k) c->codecs[k] = uint32_t(be(&f[16 + 4 * k], 4));
  c->logical_bytes = be(&f[32], 8);
  uint64_t map_at = be(&f[40], 8), meta_at = be(&f[48], 8);
  c->hunk_bytes = uint32_t(be(&f[56], 4));
  c->unit_bytes = uint32_t(be(&f[60], 4));
  std::memcpy(c->raw_sha1, &f[64], 20);
  std::memcpy(c->sha1, &f[84], 20);
  std::memcpy(c->parent_sha1, &f[104], 20);
  // The limit is 16 GiB. These tests come before the division and the allocation that depend on
  // them.
  if (c->hunk_bytes == 0 || c->unit_bytes == 0 || c->logical_bytes > (uint64_t(1) << 34))
    return "sizes out of range";
  // Rounded up: 10000 bytes in hunks of 4096 make 3 hunks, so data gets 12288 bytes.
  const uint64_t hunks = (c->logical_bytes + c->hunk_bytes - 1) / c->hunk_bytes;
  c->data.assign(hunks * c->hunk_bytes, 0);
  for (uint64_t at = meta_at; at != 0;) {
    if (at > f.size() || f.size() - at < 16) return "metadata out of the file";
    uint32_t len = uint32_t(be(&f[at + 4], 4)) & 0xFFFFFF;
    if (f.size() - at - 16 < len) return "metadata out of the file";
    c->metadata.emplace_back(uint32_t(be(&f[at], 4)), std::string(f.begin() + long(at + 16),
                                                                  f.begin() + long(at + 16 + len)));
    at = be(&f[at + 8], 8);
    // The chain ends at an offset of 0; one that points back to itself is stopped here.
    if (c->metadata.size() > 1000) return "metadata in a loop";
  }
  if (c->codecs[0] == 0) {
    // Uncompressed: 4 bytes a hunk, its place in hunks; 0 for a hunk of zeros.
    if (map_at > f.size() || (f.size() - map_at) / 4 < hunks) return "map out of the file";
    for (uint64_t h = 0; h < hunks; ++h) {
      // An entry of 3 with hunks of 4096 bytes means file offset 12288.
      uint64_t at = be(&f[map_at + 4 * h], 4) * c->hunk_bytes;
      if (at == 0) continue;
      if (at > f.size() || f.size() - at < c->hunk_bytes) return "hunk out of the file";
      std::memcpy(&c->data[h * c->hunk_bytes], &f[at], c->hunk_bytes);
    }
    return "";
  }
  if (map_at > f.size() || !chd_map_decode(&f[map_at], f.size() - map_at, uint32_t(hunks),
                                           c->hunk_bytes, c->unit_bytes, &c->map))
    return "map damaged";
  for (uint64_t h = 0; h < hunks; ++h) {
    const chd_map_entry& e = c->map[h];
    uint8_t* out = &c->data[h * c->hunk_bytes];
    if (e.kind == chd_self) {
      // Hunks are rebuilt in order, so only earlier ones have their bytes in data.
      if (e.offset >= h) return "self reference forward";
      std::memcpy(out, &c->data[e.offset * c->hunk_bytes], c->hunk_bytes);
      continue;
    }
    if (e.kind == chd_parent) return "parent reference";
    // chd_map_decode sets the length of an uncompressed hunk to hunk_bytes, so this test covers
    // the plain copy below as well.
    if (e.offset > f.size() || f.size() - e.offset < e.length) return "hunk out of the file";
    if (e.kind == chd_uncompressed) {
      std::memcpy(out, &f[e.offset], c->hunk_bytes);
    } else if (chd_codec_decode(c->codecs[e.kind], &f[e.offset], e.length, out, c->hunk_bytes,
                                c->unit_bytes) != 0) {
      return "hunk " + std::to_string(h) + " does not decode";
    }
    // The CRC is of the rebuilt bytes, not the stored ones; a self copy skips it because its
    // source went through it.
    if (chd_crc16(out, c->hunk_bytes) != e.crc) return "hunk " + std::to_string(h) + " CRC";
  }
  return "";
}
