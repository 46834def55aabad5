// Reading the user bytes of a data track's sectors from its source: an image
// file, or a CHD image's packed tracks (disc_source.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_source.h"
#include "disc/sector.h"

// Reads the first n user bytes of the sectors from logical sector lba on into
// out: for a cooked track one read of the byte range, for a raw track blocks
// of sectors stripped to their 2048 user bytes. Returns 0; -1 when a sector
// lies outside the source, holds no 2048 user bytes (Mode 2 Form 2, no sync), or
// the read fails. Nothing outside the checked ranges is read.
int track_read(const disc_source& f, const disc_track& t, uint64_t lba, uint8_t* out, uint64_t n);
