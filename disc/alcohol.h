// Alcohol descriptors (.mds) of the .mdf that holds a disc's sectors. All
// numbers are little-endian.
//
// Header (88 bytes): 0 "MEDIA DESCRIPTOR", 0x14 the number of sessions (16
// bits), 0x50 the offset of the session blocks. Session block (24 bytes): 8
// its number (16 bits), 0x0A the number of blocks in it (8 bits), 0x14 the
// offset of its track blocks. Track block (80 bytes): 0 mode (low nibble 9
// audio, 0xA Mode 1, 0xB Mode 2, 0xC Mode 2 Form 1, 0xD Form 2), 4 point
// (1-99 a track; others are lead-in entries), 0x0C the offset of its extra
// block (8 bytes: pregap, then the length in sectors), 0x10 the sector size
// in the .mdf (2048, 2352, 2448 with subchannel data, or 2336 for Mode 2
// without sync and header), 0x24 the track's
// first sector on the disc, 0x28 the track's byte offset in the .mdf (64
// bits), 0x34 the offset of the footer. Footer (16 bytes): 0 the offset of the
// .mdf's name (NUL-terminated; "*.mdf" for the descriptor's own name with that
// ending), 4 nonzero for a name of 16-bit characters. Every offset and count
// is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disc/disc_refusal.h"
#include "disc/rip_track.h"

inline constexpr size_t k_mds_header_size = 88;

// True when the n bytes at b begin with the descriptor's signature.
bool mds_is_descriptor(const uint8_t* b, size_t n);

// The data track a host reads, with the earlier sessions' (rip_track.h), and
// in *mdf_name the data file's name as the footer gives it (its last path
// part; "" for the descriptor's own name with ".mdf", also when there is no
// footer or its name is no plain ASCII). Returns 0; -1 when the bytes are no
// descriptor, a block lies outside them, a count or size is out of range
// (*why: k_refused_damaged), no track is a data track
// (k_refused_no_data_track), or the last session's first data track has a
// mode not read here (k_refused_mode, with the track and its mode byte).
int mds_parse(const uint8_t* b, size_t n, rip_track* out, std::string* mdf_name, disc_refusal* why);
