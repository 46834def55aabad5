// A disc image as a drive: an ISO 9660 image (2048-byte sectors), a raw
// image (2352-byte sectors, or 2448 with subchannel data; Mode 1 or Mode 2
// Form 1), a cue sheet naming either, a rip tool's image (CloneCD, Alcohol,
// Nero; see rip_open.h) or a CHD image (chd_image.h), told apart by content.
// Its root directory is listed as a lettered host shows it: Joliet names when
// there are, else the primary names; "." and ".." left out; directories (size
// 0) and hidden entries kept; in the directory's own order; names as they
// are, a separator of the host included. Every byte of the image and the sheet is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_refusal.h"

struct disc_image;
struct img_file;

// Opens the image that path names. Returns 0 with it in *out; -1 when path is
// no regular file or no disc image, a sheet's data file is missing, there is
// no readable primary volume descriptor, or the root directory lies outside
// the image (nothing is open then), with the reason in *why when why is not
// null (its drive is kept as it was). On success why->kind is the kind read. A kind whose signature
// matches but whose structure does not parse gives way to the other kinds first.
int disc_open(const char* path, disc_image** out, disc_refusal* why = nullptr);

// Opens the disc that an open block device holds (platform/block_device.h),
// as the host's own ISO 9660 driver reads it: cooked sectors, the volume
// descriptors at sector 16 of the session that begins at session_lba (0 for
// a disc of one session, and for a start past the device's end), its sectors
// counted from the disc's start. Takes f: it is closed on failure. Returns 0
// with the image in *out; -1 when no primary volume descriptor or root
// directory can be read.
int disc_open_device(img_file* f, uint64_t session_lba, disc_image** out);

void disc_close(disc_image* image);

// The entries of the root directory, in its order: index 0 to count - 1.
size_t disc_count(const disc_image* image);
const char* disc_entry_name(const disc_image* image, size_t i);
uint64_t disc_entry_size(const disc_image* image, size_t i);

// True when the root directory could not be read to its end (a sector that
// cannot be read, or a directory larger than any disc holds): the entries
// above are those before the break.
bool disc_listing_cut(const disc_image* image);

// True when entry i is one extent on a track of 2048-byte sectors, so that its
// bytes are a plain byte range of the data file: then *path names that file
// (valid while the image is open) and *offset is where the range begins. The
// range may still run past the file's end.
bool disc_entry_span(const disc_image* image, size_t i, const char** path, uint64_t* offset);

// True unless entry i cannot be whole: its extents overlap each other, or
// their sizes add up to more user bytes than the data track holds. Cheap, and
// asked before room for the entry's bytes is taken.
bool disc_entry_fits(const disc_image* image, size_t i);

// Reads the bytes of entry i, exactly those of its extent(s) in order, into
// out, which holds size bytes (the entry's size). Returns 0; -601 when the
// entry does not fit (above), an extent runs past the end of the image or a
// sector holds no 2048 user bytes.
int32_t disc_load(disc_image* image, size_t i, uint8_t* out, uint64_t size);
