// Reading a disc image file: a regular file opened read-only, read at 64-bit
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct img_file;

// Opens path for reading when it names a regular file (a folder, a device or
// a FIFO is refused, so nothing can block or be listed as bytes). Returns the
// open file, or nullptr.
img_file* img_open(const char* path);

// The file's size in bytes, as it was when opened.
uint64_t img_size(const img_file* f);

// Reads exactly n bytes at offset off into buf: 0 when all arrived, -1 when the
// range is not wholly inside the file or the read failed.
int img_read(img_file* f, uint64_t off, void* buf, size_t n);

void img_close(img_file* f);

// The path of a file that a cue sheet in folder names by name, which may hold
// folder parts separated by '\' or '/'; one that begins with a separator is
// taken from folder too, never from the root of a drive or a network share.
// Where the host tells names apart by case, a part that does not exist as
// written is looked up among the names of its folder without regard to ASCII
// case, since sheets are often written on hosts that do not. Returns the path
// to try (as written when nothing matched).
std::string img_sibling(const std::string& folder, const std::string& name);

// The host's path separator, put between an image's path and the name of a
// file inside it in messages ("/home/u/rips/voices.iso/INTER01.SND",
// "C:\rips\voices.iso\INTER01.SND").
char img_separator();
