// The data track that a rip tool's descriptor (CloneCD, Alcohol, Nero) names:
// where it lies in its data file and where on the whole disc.
//
// On a disc of several sessions a lettered host reads the file system of the
// last session, so the track chosen is the first data track of the last
// session that holds one.
#pragma once

#include <cstdint>

#include "disc/sector.h"

struct rip_track {
  disc_track track;       // first = 0: sectors counted from the track's start
  uint64_t disc_lba = 0;  // the track's first sector counted from the disc's start
};
