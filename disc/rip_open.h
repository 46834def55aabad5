// Opening a disc image through a rip tool's descriptor: a Nero image (told by
// its footer), an Alcohol or a CloneCD descriptor (told by their first bytes),
// or the data file of either named itself (an .mdf or .img with the
// descriptor of the same name beside it, told by the names).
#pragma once

#include <string>

#include "disc/disc_refusal.h"
#include "disc/rip_track.h"

struct img_file;

// Looks at f, the open file at path. Returns 0 with the data file in *data (f
// itself for a Nero image or a named data file: the caller then keeps f), its
// path in *data_path, the track in *out and the kind in why->kind; -1 with
// the reason in *why when the file is a rip that is refused: a descriptor
// that names a data file that cannot be opened, a last session whose data
// track is in a mode not read, or a data file named itself whose descriptor
// beside it cannot be read; 1 when it is none of the kinds above, or one
// whose signature matched but whose structure did not parse (then *why says
// so, for use should no other kind read the file either).
int rip_open(img_file* f, const std::string& path, img_file** data, std::string* data_path,
             rip_track* out, disc_refusal* why);
