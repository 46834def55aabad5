// Read-only views of a byte range of a host file, and reads of mapped bytes
// that survive the file shrinking under the program.
//
// A mapping shows the file as it is now: if another process cuts the file
// short, a read of a page past its new end faults. Every read of mapped bytes
// therefore runs inside map_guard, which turns that fault into a failure of
// the read instead of the end of the process.
#pragma once

#include <cstdint>

struct file_view {
  const uint8_t* data = nullptr;  // the len bytes asked for, read only
  uint64_t size = 0;
  void* base = nullptr;  // what the host mapped: data rounded down to its boundary
  uint64_t span = 0;
};

// Maps len bytes from offset of the file that path names, read only. Bytes
// past offset + len are not looked at. Returns 0 with *out filled (len 0
// gives an empty view); -201 when the file does not open; -601 when it holds
// fewer than offset + len bytes or is no regular file (any more); 1 when the
// host refuses to map this file: the caller reads it instead. Nothing is
// printed.
int32_t file_map(const char* path, uint64_t offset, uint64_t len, file_view* out);

// Whether this host loads an input file by mapping it (else it reads it).
bool map_input_files();

// Releases a view from file_map; an empty view is allowed.
void file_unmap(file_view* view);

// Whether the file a view was mapped from still holds the len bytes at data
// (which lie in that view): a file cut inside its last mapped page raises no
// fault, its lost bytes just read as zeros, so whoever keeps what it read asks
// this after reading. Asks the file itself (POSIX: fstat of the descriptor kept
// with the view). True for memory that is no view.
bool map_holds(const uint8_t* data, uint64_t len);

// Runs work(ctx), guarding its reads of mapped bytes. Returns 0 when work ran
// to its end; -601 when a mapped page turned out to be gone (the file shrank):
// work was then cut short at that read, so it must neither take anything that
// needs giving back nor print. Reads of memory that is not mapped from a file
// are unaffected. Calls do not nest.
int32_t map_guard(void (*work)(void* ctx), void* ctx);
