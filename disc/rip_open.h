// Opening a disc image through a rip tool's descriptor: a Nero image (told by
// its footer), an Alcohol or a CloneCD descriptor (told by their first bytes),
// or the data file of either named itself (an .mdf or .img with the
// descriptor of the same name beside it, told by the names).
#pragma once

#include <string>

#include "disc/rip_track.h"

struct img_file;

// Looks at f, the open file at path. Returns 1 when it is none of the kinds
// above; 0 with the data file in *data (f itself for a Nero image or a named
// data file: the caller then keeps f), its path in *data_path and the track in
// *out; -1 when it is a descriptor that cannot be read, is damaged or names a
// data file that cannot be opened.
int rip_open(img_file* f, const std::string& path, img_file** data, std::string* data_path,
             rip_track* out);
