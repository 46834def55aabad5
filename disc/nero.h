// Nero images (.nrg): the disc's sectors, then a chain of chunks that
// describes them, then a footer that points at the chain. Numbers are
// big-endian.
//
// Footer: version 2 ends in "NER5" and the chain's offset (64 bits), version 1
// in "NERO" and the offset (32 bits). Each chunk is a 4-byte id, its size (32
// bits) and that many bytes; "END!" ends the chain. A session's tracks are one
// disc-at-once chunk ("DAOX"; "DAOI" with 32-bit offsets: a 22-byte header,
// whose bytes 20 and 21 are the first and last track number, then per track
// 42 or 30 bytes: 12 ISRC, 12 the sector size (16 bits), 14 the mode, 18 the
// offsets of the pregap, of the track's first sector and of its end in the
// image) or one track-at-once chunk ("ETN2"; "ETNF" with 32-bit numbers: per
// track 32 or 20 bytes: the offset, the length in bytes, the mode (32 bits),
// the first sector on the disc (32 bits)). A cue chunk before a disc-at-once
// chunk ("CUEX": 8-byte entries of mode, track and index in BCD, a zero byte
// and the sector (32 bits, signed); "CUES": the same with BCD minutes, seconds
// and frames in the last three bytes) tells where each track lies on the disc.
// Modes: 0 Mode 1 and 2 Mode 2 Form 1 in 2048-byte sectors, 5 Mode 1 and 6
// Mode 2 in 2352-byte raw sectors, 7 audio, 0x0F and 0x11 data and 0x10 audio
// in 2448-byte sectors with subchannel, 3 Mode 2 in 2336-byte sectors
// (without sync and header). Everything is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_refusal.h"
#include "disc/rip_track.h"

// The largest footer: "NER5" and a 64-bit offset.
inline constexpr size_t k_nrg_footer_size = 12;

// Reads a footer from the last n bytes (n <= 12) of a file of file_size
// bytes: true with the chain's offset in *chain_at and its end (where the
// footer starts) in *chain_end, and *v2 for version 2. The width of a
// chunk's numbers follows its id, whatever the footer's version.
bool nrg_footer(const uint8_t* tail, size_t n, uint64_t file_size, uint64_t* chain_at,
                uint64_t* chain_end, bool* v2);

// The data track a host reads, with the earlier sessions' (rip_track.h), from
// the chain's n bytes, in an image whose sectors end at byte data_end. Returns
// 0 with it in *out; -1 when a chunk runs past the bytes or a track lies
// outside the sectors (*why: k_refused_damaged; k_refused_not_image when
// the chain does not begin with a chunk of a Nero image, so that the footer
// may have matched by chance), no track is a data track
// (k_refused_no_data_track), or the last session's first data track has a
// mode not read here (k_refused_mode, with the track and its mode).
int nrg_parse(const uint8_t* chain, size_t n, uint64_t data_end, rip_track* out, disc_refusal* why);
