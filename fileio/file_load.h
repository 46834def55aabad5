// Loading one input file whole: the one buffer that holds exactly its bytes.
#pragma once

#include <cstdint>

struct drv_search;

struct loaded_file {
  const uint8_t* data = nullptr;  // size bytes, read only
  uint64_t size = 0;
  void* held = nullptr;  // what file_release gives back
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

// Gives back what file_load took; an empty loaded_file is allowed.
void file_release(loaded_file* file);
