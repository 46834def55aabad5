// Where a disc image's sectors come from: an image file read as it is, or a
// CHD image whose tracks are read as one packed stream (disc/chd_image.h).
// The readers of sectors and of ISO 9660 take either alike.
#pragma once

#include <cstddef>
#include <cstdint>

struct img_file;
struct chd_image;

struct disc_source {
  img_file* file = nullptr;  // when chd is null
  chd_image* chd = nullptr;
};

// The bytes the source holds.
uint64_t source_size(const disc_source& s);

// Reads exactly n bytes at off: 0; -1 when the range is not wholly inside the
// source or cannot be read (for a CHD, a hunk that does not decode or fails
// its CRC).
int source_read(const disc_source& s, uint64_t off, void* buf, size_t n);

// Closes what is open, and leaves s empty.
void source_close(disc_source* s);
