// ISO 9660 structures read from plain buffers: volume descriptors and the
// records of a directory. Numbers are both-endian on the disc; the
// little-endian half is read.
//
// Volume descriptor (2048 bytes): 0 type (0 boot, 1 primary, 2 supplementary
// or enhanced, 3 partition, 255 end), 1 "CD001", 6 version (1; an enhanced
// descriptor, as ISO 9660:1999 adds, has 2), 88 escape sequences (Joliet: "%/@", "%/C" or
// "%/E"), 128 logical block size (2048 read here), 156 the 34-byte record of
// the root directory.
// Directory record: 0 length, 2 extent (first sector), 10 data length, 25
// flags (bit 1 directory, bit 2 associated file, bit 7 more extents follow), 32 name length, 33
// name. Records do not cross a sector; a length of 0 pads to the sector's end.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t k_iso_sector = 2048;
inline constexpr uint32_t k_iso_first_vd = 16;
inline constexpr uint8_t k_iso_dir_flag = 0x02;
inline constexpr uint8_t k_iso_associated_flag = 0x04;
inline constexpr uint8_t k_iso_more_flag = 0x80;

struct iso_extent {
  uint32_t lba = 0;
  uint32_t size = 0;  // bytes
};

// The type of the volume descriptor in vd (2048 bytes), or -1 when it is none.
// Any version counts: a set may hold descriptors this reader does not use.
int iso_vd_type(const uint8_t* vd);

// True for a descriptor of version 1, the only one whose root is read.
bool iso_vd_is_version1(const uint8_t* vd);

// The root directory of a primary or supplementary descriptor: 0 with it, or
// -1 when the block size is not 2048 or the root's record is malformed.
int iso_vd_root(const uint8_t* vd, iso_extent* root);

// True for a supplementary descriptor of version 1 that declares UCS-2
// (Joliet) names.
bool iso_vd_is_joliet(const uint8_t* vd);

struct iso_record {
  iso_extent extent;
  uint8_t flags = 0;
  const uint8_t* name = nullptr;  // inside the directory's bytes
  uint8_t name_len = 0;
};

// The next record of a directory held in len bytes at dir, from *pos (which
// starts at 0): 0 with it and *pos moved past it; 1 at the end. A record of
// length 0 or one too short for its name skips to the next sector; a record
// that would cross its sector skips that sector's rest; one that would cross
// the end of the bytes ends the directory. Only checked bytes are read.
int iso_next_record(const uint8_t* dir, size_t len, size_t* pos, iso_record* out);

// True for the "." and ".." records (a name of one byte 0 or 1).
bool iso_is_dot(const iso_record& r);

// The name of a record as a lettered host shows it: Joliet names converted
// from UCS-2, else the bytes as they are; then a version (";" and digits) and
// a lone trailing dot removed. Returns its length, or -1 when it does not fit
// in cap bytes with the terminator or is empty.
int iso_record_name(const iso_record& r, bool joliet, char* out, size_t cap);
