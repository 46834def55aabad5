// Directory search on the root of a drive named by its letter.
//
// The search covers the one directory that the pattern names and never enters
// a subdirectory. Every entry whose name ends in ".SND" (ASCII case ignored)
// comes back, directories and hidden entries included, in the order the file
// system gives them. Where the host has no drive letters the letter is mapped
// onto a directory (see the README).
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the drive root, a file name of 12 characters and the terminator,
// with a drive root that may be a long directory path on hosts without letters.
inline constexpr size_t drv_path_cap = 4096 + 16;

// Longest name a directory entry can hold, terminator included.
inline constexpr size_t drv_name_cap = 260;

struct drv_entry {
  char name[drv_name_cap];  // full (long) name, no directory
  uint64_t size;            // true size in bytes; 0 for what is not a file
};

struct drv_search;

// Starts a search on a pattern of the form "%c:\\*.SND". Returns 0 with the
// first entry in *first and the open search in *out; -1 when the drive is
// unknown or not ready, or no entry matches (then nothing is open).
int drv_find_first(const char* pattern, drv_search** out, drv_entry* first);

// Fetches the next entry: 0 with it in *next; 1 at the end of the listing; -1
// when the listing failed before its end (a directory that cannot be read).
int drv_find_next(drv_search* search, drv_entry* next);

// What the search lists, as a failed listing names it: the drive root folder
// ("/media/cdrom/", "D:\").
const char* drv_listed(const drv_search* search);

void drv_find_close(drv_search* search);

// Ends the text in path (which holds the pattern or a former file path) after
// the drive root, so that a file name appended to it names a file of the root.
void drv_cut_to_root(const drv_search* search, char* path, size_t cap);
