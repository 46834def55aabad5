// Writing small ISO 9660 images (2048-byte sectors) for tests and seeds: a
// primary volume, optionally a Joliet volume over the same files, and one
// root directory each. Enough structure for our reader and for iso-info; no
// subdirectory contents, no Rock Ridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/snd_writer.h"

struct iso_file {
  std::string name;  // the primary name without version, e.g. "INTER01.SND"
  bytes data;
  uint8_t flags = 0;              // 0x01 hidden, 0x02 directory (data ignored)
  std::vector<uint32_t> extents;  // sizes of the extents of a multi-extent file
                                  // (each but the last a multiple of 2048); empty: one
  bool new_sector = false;        // its record starts the next sector (zero padding before)
  std::string joliet_name;        // the Joliet name in UTF-8 ("" = the primary name)
};

struct iso_layout {
  bytes image;
  uint32_t root_lba = 0, root_size = 0;  // the primary root
  uint32_t joliet_root_lba = 0;          // 0 without Joliet
  std::vector<size_t> record_at;         // byte offset in image of each file's first primary record
  std::vector<uint32_t> data_lba;        // first sector of each file's data
};

// first_lba: the sector number the image's first sector has on the disc (0 for
// a volume counted from its track's start). enhanced: an ISO 9660:1999
// enhanced descriptor (type 2, version 2, the primary names) at sector 17,
// before the Joliet one, as writers at their highest ISO level place it.
iso_layout iso_image(const std::vector<iso_file>& files, bool joliet, uint32_t first_lba = 0,
                     bool enhanced = false);

// Writes both halves of a both-endian 32-bit number at at.
void iso_put_both32(bytes& b, size_t at, uint32_t v);
