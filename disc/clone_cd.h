// CloneCD descriptors (.ccd): an INI-style text beside the .img of 2352-byte
// sectors that it describes (the .sub of subchannel data is not needed).
//
// Sections are "[CloneCD]" (first), "[Disc]", "[Session n]", "[Entry n]"
// (a table-of-contents entry: Session, Point, PLBA; Point 1-99 is a track's
// start, 0xA2 a session's lead-out) and "[TRACK n]" (MODE 0 audio, 1 Mode 1,
// 2 Mode 2; "INDEX 1" the track's start). The .img holds every sector from
// the disc's start: sector L at byte L * 2352. Keys count in any case; lines
// end in LF, CRLF or CR; unknown sections and keys are ignored. The text is
// untrusted.
#pragma once

#include <cstddef>

#include "disc/rip_track.h"

// True when the n bytes at text begin as a CloneCD descriptor does.
bool ccd_is_descriptor(const char* text, size_t n);

// The data track a host reads, with the earlier sessions' data tracks (see
// rip_track.h). Returns 0 with it in *out; -1 when the text is no descriptor,
// a number we use is malformed or out of range, or no track is a data track.
int ccd_parse(const char* text, size_t n, rip_track* out);
