// Writing the images of rip tools (CloneCD, Alcohol, Nero) for tests, seeds
// and fixtures: the tracks of a disc, data tracks made from cooked images,
// each in the layout its descriptor describes (see disc/clone_cd.h,
// disc/alcohol.h, disc/nero.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/snd_writer.h"

struct rip_disc_track {
  bytes cooked;                // a data track's 2048-byte sectors; empty for audio
  uint32_t audio_sectors = 0;  // an audio track's length
  int mode = 1;                // 1 (Mode 1) or 2 (Mode 2 Form 1)
  uint32_t lba = 0;            // its first sector on the disc
  int session = 1;             // sessions follow each other: 1, 2, ...
};

struct rip_disc {
  std::vector<rip_disc_track> tracks;  // in the disc's order
  uint32_t sector_size = 2352;         // of every data track: 2048, 2352, 2448, or 2336 (Mode 2
                                       // without sync and header: Nero and Alcohol)
  uint32_t nero_pregap = 150;          // sectors before the first track in a disc-at-once .nrg
};

// The first sector of a second session after a first that ends at lead_out:
// its lead-out, the next lead-in and the pregap.
inline uint32_t rip_next_session(uint32_t lead_out) { return lead_out + 11400; }

// Audio sectors are raw whatever the data tracks' size: 2352, or 2448 with
// subchannel.
inline uint32_t rip_audio_size(uint32_t sector_size) { return sector_size == 2448 ? 2448 : 2352; }

// A track's sectors as the image stores them: raw sectors (with 96 zero bytes
// of subchannel each for 2448, without sync and header for 2336) or the
// cooked bytes, padded to whole sectors.
bytes rip_track_sectors(const rip_disc_track& t, uint32_t sector_size);

// How a CloneCD .img holds the sectors between sessions: stored (every sector
// from the disc's start, gaps as zeros), or left out, as rip tools write it
// (the tracks back to back), with INDEX 1 on the disc's count or on the
// .img's; or left out but for each new session's first pregap (150 sectors
// of zeros before its first track), with INDEX 1 on the disc's count or
// counted from its session's first sector in the .img.
enum class ccd_gaps {
  stored,
  left_out,
  left_out_file_index,
  pregap_kept,
  pregap_kept_session_index
};

// CloneCD: dir/stem.ccd and dir/stem.img (raw sectors only).
bool ccd_write(const rip_disc& disc, const std::string& dir, const std::string& stem,
               ccd_gaps gaps = ccd_gaps::stored);

// Alcohol: dir/stem.mds and dir/stem.mdf; the footer names "*.mdf", or
// mdf_name when given.
bool mds_write(const rip_disc& disc, const std::string& dir, const std::string& stem,
               const std::string& mdf_name = "");

// Nero: the image's bytes. version 2 ("NER5", DAOX/ETN2) or 1 ("NERO",
// DAOI/ETNF); disc-at-once (with cue chunks) or track-at-once chunks. Written
// disc-at-once, the first track keeps its pregap in the image (two seconds, as
// Nero writes it, unless nero_pregap says otherwise).
bytes nrg_image(const rip_disc& disc, int version, bool track_at_once = false);
