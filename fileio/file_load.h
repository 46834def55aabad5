// Loading one input file whole: read-only bytes that hold exactly the file.
//
// A file is mapped read only where the host allows it (no copy, no fresh
// memory per file); otherwise it is read into one buffer reused across files.
// Mapped bytes follow the file: every read of them goes through map_guard
// (platform/file_map.h), which turns a file cut short under the program into
// a read failure, and what was read is kept only once map_holds tells that the
// file still holds it (a cut inside the last page reads as zeros).
#pragma once

#include <cstdint>

#include "platform/file_map.h"

struct drv_search;

struct loaded_file {
  const uint8_t* data = nullptr;  // size bytes, read only
  uint64_t size = 0;
  file_view view;  // the mapping, when the bytes are mapped
};

// Loads size bytes (as the listing gave the size) of the file that path names:
// a file of the drive root that search lists, the entry it delivered last
// (read from the disc image when the search lists one), or, with a null
// search, the file of a folder that path names. Bytes past size are
// not looked at. Returns 0 with out filled; -501 when size is 2^31 or more
// (nothing opened or allocated); -503 when no buffer can be had (a size of 0
// included; nothing opened); -1 when the file does not open, after reporting
// -201 with path; -601 when fewer than size bytes are there (or, in an image,
// the entry's sectors cannot be read).
int32_t file_load(drv_search* search, const char* path, uint64_t size, loaded_file* out);

// The same for a file of a folder, always read (never mapped) into the
// reused buffer: what file_load does where a file cannot be mapped.
int32_t file_load_read(const char* path, uint64_t size, loaded_file* out);

// Gives back what file_load took (the reused buffer stays for the next
// file); an empty loaded_file is allowed.
void file_release(loaded_file* file);
