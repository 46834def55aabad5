// A CHD image (version 5) of a CD or DVD as a source of sectors.
//
// Its tracks are read as one stream of bytes, as a BIN file holding the
// tracks one after the other would be: each track's frames packed at its
// data size (2048, 2336 or 2352 bytes), subcode and padding left out. The
// reader of sectors then takes the data track as from such a file.
//
// Only the hunks that a read reaches are decoded, each checked against the
// map's CRC-16 before any of its bytes is given out. A few decoded hunks are
// kept (a few MiB at most), so that reads of neighbouring sectors decode a
// hunk once; a long read decodes its hunks side by side on the host's cores,
// and gives the same bytes as one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disc/disc_refusal.h"
#include "disc/rip_track.h"

struct img_file;
struct chd_image;

// True when the file begins with a CHD image's tag.
bool chd_is(img_file* f);

// Opens the CHD image in f (taken: closed when this fails). Returns 0 with
// the image in *out and the data track in *track, whose start, counts and
// sector size are in the packed stream's terms: the last data track, the
// other data tracks as its earlier ones, as the other readers choose them.
// -1 with the reason in why->why (kind k_kind_chd): version 3 or 4, a parent
// needed, a hard disk, laserdisc or GD-ROM, a codec this build does not
// decode, a damaged header, map or metadata, a file cut short before its map
// or metadata, no data track, a data track in a mode not read, or a build
// without codecs.
int chd_open(img_file* f, chd_image** out, rip_track* track, disc_refusal* why);

void chd_close(chd_image* c);

// The packed stream's size in bytes.
uint64_t chd_size(const chd_image* c);

// Reads n bytes of the packed stream at off. Returns 0; -1 when the range is
// not wholly inside the stream, or a hunk it reaches cannot be read, does
// not decode, or fails its CRC (nothing of such a hunk is given out).
int chd_read(chd_image* c, uint64_t off, void* buf, size_t n);
