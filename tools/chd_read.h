// A whole CHD version 5 read into memory, hunk by hunk, for our writer (a parent's hunks) and the
// tests (chdman's CHDs decoded by our codecs). Plain and unhurried: the program's reader is in
// disc/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/chd_map.h"

struct chd_whole {
  uint32_t codecs[4] = {};
  uint64_t logical_bytes = 0;
  uint32_t hunk_bytes = 0, unit_bytes = 0;
  uint8_t sha1[20] = {}, raw_sha1[20] = {}, parent_sha1[20] = {};
  std::vector<chd_map_entry> map;                          // compressed CHDs only
  std::vector<uint8_t> data;                               // every hunk, hunk_bytes each
  std::vector<std::pair<uint32_t, std::string>> metadata;  // tag, bytes
};

// Reads file, decoding each hunk (a compressed or an uncompressed CHD, no parent) and checking it
// against the map's CRC. Returns "" or what is wrong.
std::string chd_read_whole(const std::string& file, chd_whole* out);
