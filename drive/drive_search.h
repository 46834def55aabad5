// Directory search on the root of a drive named by its letter.
//
// A drive is a folder or a disc image (platform/drive_map.h says which path a
// letter names); who searches it sees only the entries. The search covers the
// root alone and never enters a subdirectory. Every entry whose name ends in
// ".SND" (ASCII case ignored) comes back, directories and hidden entries
// included, in the order the folder or the image's directory gives them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disc/disc_refusal.h"
#include "platform/folder_search.h"

// Room for the drive root, a file name of 12 characters and the terminator,
// with a drive root that may be a long path on hosts without letters or when
// the drive is an image.
inline constexpr size_t drv_path_cap = 4096 + 16;

struct drv_search;

// Starts a search on a pattern of the form "%c:\\*.SND". A letter mapped onto
// a disc image, or onto a block device that holds a disc
// (platform/block_device.h), lists the root of the disc; else the folder the
// letter names is listed. Returns 0 with the first entry in *first and the open search in
// *out; -1 when the drive is unknown or not ready, the image is unreadable, or
// no entry matches (then nothing is open), with one English line on standard
// error that says why and, when why is not null, the reason in *why
// (disc/disc_refusal.h; k_refused_no_snd when the folder or image was listed
// and no entry matched; k_refused_unlisted when the folder's listing failed
// before one did, or, with the image's or the device's kind and the mapping
// in path, when its root directory broke off before one did; k_refused_none
// when the root is too long for a path).
int drv_find_first(const char* pattern, drv_search** out, drv_entry* first,
                   disc_refusal* why = nullptr);

// Fetches the next entry: 0 with it in *next; 1 at the end of the listing; -1
// when the listing failed before its end (a directory that cannot be read).
int drv_find_next(drv_search* search, drv_entry* next);

// What the search lists, as a failed listing names it: the drive root folder
// ("/media/cdrom/", "D:\") or the image file.
const char* drv_listed(const drv_search* search);

void drv_find_close(drv_search* search);

// Ends the text in path (which holds the pattern or a former file path) after
// the drive root, so that a file name appended to it names a file of the root.
// For an image the root is its path and a separator.
void drv_cut_to_root(const drv_search* search, char* path, size_t cap);

// True when the search lists a disc image: its files are read with
// drv_load_entry, not by their paths.
bool drv_is_image(const drv_search* search);

// True when the bytes of the entry the search delivered last from an image are
// one byte range of a host file (a file of a cooked image): *path names that
// file and *offset is where the range begins, so it can be mapped.
bool drv_entry_span(const drv_search* search, const char** path, uint64_t* offset);

// False when the entry the search delivered last from an image cannot be
// whole (extents that overlap, or more bytes than the image holds): it fails
// as a read before any room is taken for it.
bool drv_entry_fits(const drv_search* search);

// Reads the bytes of the entry the search delivered last from the image into
// out (size bytes, as listed). Returns 0, or -601 when they cannot be read.
int32_t drv_load_entry(drv_search* search, uint8_t* out, uint64_t size);
