// CloneCD descriptors (.ccd): an INI-style text beside the .img of 2352-byte
// sectors that it describes (the .sub of subchannel data is not needed).
//
// Sections are "[CloneCD]" (first), "[Disc]", "[Session n]", "[Entry n]"
// (a table-of-contents entry: Session, Point, PLBA; Point 1-99 is a track's
// start, 0xA2 a session's lead-out) and "[TRACK n]" (MODE 0 audio, 1 Mode 1,
// 2 Mode 2; "INDEX 1" the track's start). Keys count in any case; lines end
// in LF, CRLF or CR; unknown sections and keys are ignored. The text is
// untrusted.
//
// Where a track lies in the .img is not written down, and rip tools differ:
// some store every sector from the disc's start (sector L at byte L * 2352),
// most leave out the sectors between sessions, so that a session's tracks
// follow the last one's sectors, and "INDEX 1" may count on the disc or in
// the .img. The table of contents ("PLBA" of a track's entry) gives the
// track's place on the disc either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_refusal.h"
#include "disc/rip_track.h"

// True when the n bytes at text begin as a CloneCD descriptor does.
bool ccd_is_descriptor(const char* text, size_t n);

// The layouts of the .img that the descriptor allows: 0 the sectors between
// sessions stored; 1 left out as the lead-outs give them; 2 "INDEX 1" as the
// .img's count; 3 left out at 11,400 sectors a session; 4 left out but for
// each new session's first pregap of 150 sectors; 5 left out but for the
// whole count of sectors of each gap that the .img's size proves (the disc
// up to the last session's lead-out, less what the .img lacks). For a disc
// of one session they are the same. Which one a rip has is for its data
// track's volume descriptor and the .img's size to show (rip_open.cc).
inline constexpr int k_ccd_layouts = 6;

// The data track a host reads, with the earlier sessions' data tracks (see
// rip_track.h), in each layout, for an .img of img_size bytes (UINT64_MAX
// when not known: layout 5 is then none). Returns 0 with them in out[0] to
// out[k_ccd_layouts - 1], a layout that cannot place the track (a start out
// of range in it, gaps it cannot hold) with sector size 0; -1 when the text
// is no descriptor, a number we use is malformed, no layout places the
// track, a [TRACK n] lacks its MODE or its INDEX 1, or no track is a data
// track (*why says which: k_refused_damaged, k_refused_no_data_track, or
// k_refused_mode with the track and its mode when the last session's first
// data track is in a mode that is not read).
int ccd_parse(const char* text, size_t n, uint64_t img_size, rip_track out[k_ccd_layouts],
              disc_refusal* why);
