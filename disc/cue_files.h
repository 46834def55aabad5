// The data file of a rip that a cue sheet describes, found beside the sheet.
//
// Every FILE name of the sheet is decoded as the sheet is written (UTF-8 when
// it has a byte-order mark or is valid UTF-8 beyond ASCII, else the code page
// of the host's rip tools) and must name a file in the sheet's folder or below
// it: a ".." part refuses the whole sheet, and a whole path written on another
// machine is looked for by its last part beside the sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/disc_refusal.h"
#include "disc/sector.h"

struct img_file;

// A cue sheet longer than this is no sheet a rip tool writes.
inline constexpr uint64_t k_cue_sheet_cap = uint64_t{1} << 20;

// Reads the sheet (open as sheet, at sheet_path) and opens the file of its
// data track. Returns that file, with the track's layout in *t (sectors
// counted from the track's start), the track's first sector counted from the
// disc's start in *first_from_disc, and the file's path in *data_path ("" when
// the host can only open it through this handle). nullptr with the reason in
// *why (kind k_kind_cue once the text reads as a sheet) when the text is no
// sheet or a malformed one, names a file outside its folder, or the data
// file is missing or no regular file.
//
// The data tracks of earlier sessions go into *earlier, each with first = its
// sector on the disc, and the file that holds each into *earlier_files at the
// same index: nullptr for the data file returned, else a file opened for it,
// which several tracks of one file share and the caller closes once. A track
// whose file is missing is left out: the files kept from it fail as reads.
img_file* cue_open_data(img_file* sheet, const std::string& sheet_path, disc_track* t,
                        uint64_t* first_from_disc, std::string* data_path,
                        std::vector<disc_track>* earlier, std::vector<img_file*>* earlier_files,
                        disc_refusal* why);
