// The files the image fuzzer reads beside its input, shared by the target
// (which writes the data files once) and the seed writer (which turns the
// descriptors into tagged seeds), so that every seed names files that exist.
//
// Each kind of descriptor has a tag, the input's first byte, and a place:
// the input becomes that descriptor, beside its good data file, and the
// drive is the descriptor or, for a data file named itself, that file.
#pragma once

#include <string>
#include <vector>

#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"
#include "tools/rip_writers.h"

struct fuzz_place {
  char tag;
  const char* descriptor;  // the input's name in the folder
  const char* opened;      // what the drive is mapped to
};

// 'c' a sheet beside a.iso (cooked), a.bin (raw Mode 2), a2336.bin (Mode 2
// without sync and header) and s2.bin (a second session counted from the
// disc's start after a.bin); CloneCD of two sessions with the gap stored
// ('d') and left out ('g'), of one session ('o'), the .img named itself with
// INDEX 1 on its own count ('i'); Alcohol of 2448-byte ('m'), 2048-byte ('k')
// and 2352-byte ('r') sectors, the .mdf named itself ('j').
// A plain array: the target's exit handler still reads it after static
// objects are gone.
inline constexpr fuzz_place k_fuzz_places[] = {
    {'c', "input.cue", "input.cue"},   {'d', "rip.ccd", "rip.ccd"},   {'g', "gap.ccd", "gap.ccd"},
    {'o', "one.ccd", "one.ccd"},       {'i', "self.ccd", "self.img"}, {'m', "rip.mds", "rip.mds"},
    {'k', "cooked.mds", "cooked.mds"}, {'r', "raw.mds", "raw.mds"},   {'j', "self.mds", "self.mdf"},
};

// The data files every input may reach, and the descriptors of fuzz_places
// (those the target removes again). False when one cannot be written.
inline bool fuzz_write_discs(const std::string& dir) {
  iso_file f;
  f.name = "INTER01.SND";
  f.data = bytes(5000, 0x11);
  const bytes iso = iso_image({f}, true).image;
  const bytes raw2 = raw_from_cooked(iso, 2);
  bytes m2336;
  for (size_t at = 0; at < raw2.size(); at += 2352)
    m2336.insert(m2336.end(), raw2.begin() + static_cast<long>(at + 16),
                 raw2.begin() + static_cast<long>(at + 2352));
  const uint32_t s2 = rip_next_session(static_cast<uint32_t>(raw2.size() / 2352));
  bool ok = write_bytes(dir + "/a.iso", iso) && write_bytes(dir + "/a.bin", raw2) &&
            write_bytes(dir + "/a2336.bin", m2336) &&
            write_bytes(dir + "/s2.bin", raw_from_cooked(iso_image({f}, true, s2).image, 1, s2));
  // Two sessions: an audio track, then the volume counted from the disc's start.
  rip_disc two, one;
  rip_disc_track audio, data, alone;
  audio.audio_sectors = 20;
  data.lba = rip_next_session(20);
  data.cooked = iso_image({f}, true, data.lba).image;
  data.session = 2;
  data.mode = 2;
  two.tracks = {audio, data};
  alone.cooked = iso;
  one.tracks = {alone};
  ok = ok && ccd_write(two, dir, "rip") && ccd_write(two, dir, "gap", ccd_gaps::left_out) &&
       ccd_write(one, dir, "one") && ccd_write(two, dir, "self", ccd_gaps::left_out_file_index);
  two.sector_size = 2448;
  ok = ok && mds_write(two, dir, "rip") && mds_write(two, dir, "self");
  two.sector_size = 2048;
  ok = ok && mds_write(two, dir, "cooked");
  one.sector_size = 2352;
  return ok && mds_write(one, dir, "raw");
}
