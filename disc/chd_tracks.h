// What a CHD image holds, from its metadata: a chain of entries, each a
// 4-byte tag, a flags byte, a 24-bit length, the offset of the next entry (0
// at the end) and the data.
//
// A CD has one entry a track: "CHT2" text ("TRACK:1 TYPE:MODE1_RAW
// SUBTYPE:NONE FRAMES:1200 PREGAP:150 PGTYPE:VAUDIO PGSUB:RW POSTGAP:0"), the
// older "CHTR" text without the gaps, or one "CHCD" entry in binary (the
// track count, then six numbers a track: type, subcode type, data size,
// subcode size, frames, padding frames). Each track's frames lie one after
// the other in units of 2448 bytes (its data size of sector bytes, then up to
// 2352, then 96 of subcode), each track padded to a multiple of 4 frames. A
// pregap whose PGTYPE begins with "V" is stored: its frames open the track's
// own. A pregap not stored, and a postgap, take sectors on the disc but none
// in the image.
//
// A DVD ("DVD " entry) is one track of 2048-byte units. A GD-ROM ("CHGT",
// "CHGD"), a hard disk ("GDDD") and a laserdisc ("AVAV", "AVLD") are told
// apart so that each is refused by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct img_file;
struct chd_header;

enum chd_media : int {
  k_chd_cd = 0,
  k_chd_dvd,
  k_chd_gdrom,
  k_chd_hard_disk,
  k_chd_laserdisc,
  k_chd_unknown,
};

struct chd_track {
  int number = 0;
  std::string type;        // as the metadata writes it ("MODE1_RAW", "AUDIO")
  uint32_t data_size = 0;  // sector bytes a frame: 2048, 2336, 2352 (0: a type not read)
  bool data = false;       // not AUDIO
  uint64_t frames = 0;     // frames stored, a stored pregap's included
  uint64_t stored_pregap = 0;
  uint64_t image_frame = 0;  // the track's first stored frame in the image
  uint64_t disc_lba = 0;     // its first sector after the pregap (index 1) on the disc
};

// Reads the metadata chain of an open CHD whose header is h. Returns 0 with
// the media in *media and, for a CD or DVD, its tracks in *tracks; -1 when the
// chain is damaged (an entry outside the file, a chain longer than any image
// has, a track entry that does not parse, tracks out of order or of more
// frames than the image holds). The chain is followed at most 4096 entries.
int chd_read_tracks(img_file* f, const chd_header& h, int* media, std::vector<chd_track>* tracks);

// The frame's sector bytes for a CD track type ("MODE1" 2048, "MODE1_RAW"
// 2352, ...); 0 for a type whose sectors hold no 2048 user bytes a sector.
uint32_t chd_track_data_size(const std::string& type);
