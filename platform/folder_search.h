// Listing one folder of the host: the root of a drive, or the folder a drive
// letter is mapped onto.
//
// Every entry whose name ends in ".SND" (ASCII case ignored) comes back,
// directories and hidden entries included, in the order the file system gives
// them; subfolders are never entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"

// Longest name a directory entry can hold, terminator included.
inline constexpr size_t drv_name_cap = 260;

struct drv_entry {
  char name[drv_name_cap];  // full (long) name, no directory
  uint64_t size;            // true size in bytes; 0 for what is not a file
};

// The listings' pattern, for a folder and a disc image alike: when the name
// of len bytes ends in ".SND" without regard to ASCII case (discs mounted on
// Linux often show their names in lower case) and fits an entry, copies it
// into out->name and returns true.
inline bool drv_take_name(const char* name, size_t len, drv_entry* out) {
  if (len < 4 || len >= drv_name_cap || !ascii_equal(name + len - 4, ".SND")) return false;
  std::memcpy(out->name, name, len + 1);
  return true;
}

struct fld_search;

// Starts listing folder ("/media/cdrom", "D:\", "C:\rips\disc"). Returns 0
// with the first matching entry in *first and the open listing in *out; 1
// when the folder was listed to its end and nothing in it matches; -1 when it
// cannot be listed, or its listing broke off before an entry matched.
int fld_find_first(const char* folder, fld_search** out, drv_entry* first);

// Fetches the next entry: 0 with it in *next; 1 at the end; -1 when the
// listing failed before its end.
int fld_find_next(fld_search* search, drv_entry* next);

// The folder with one separator at its end, where names are appended.
const char* fld_root(const fld_search* search);

void fld_find_close(fld_search* search);
