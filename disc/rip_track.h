// The data track that a rip tool's descriptor (CloneCD, Alcohol, Nero) names:
// where it lies in its data file and where on the whole disc.
//
// On a disc of several sessions a lettered host reads the file system of the
// last session, so the track chosen is the first data track of the last
// session that holds one.
#pragma once

#include <cstdint>
#include <vector>

#include "disc/sector.h"

struct rip_track {
  disc_track track;       // first = 0: sectors counted from the track's start
  uint64_t disc_lba = 0;  // the track's first sector counted from the disc's start
  // The data tracks of earlier sessions in the same data file, each with
  // first = its sector on the disc: a later session's file system may name
  // their sectors for files it keeps from them.
  std::vector<disc_track> earlier;
};
