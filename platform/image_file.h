// Reading a disc image file: a regular file opened read-only, read at 64-bit
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct img_file;

// Opens path for reading when it names a regular file (a folder, a device or
// a FIFO is refused, so nothing can block or be listed as bytes): the path is
// looked at first and opened only when it names a regular file, and what was
// opened is checked to be that same file, so that no device is opened, not
// even one put in the file's place in between. Returns the open file, or
// nullptr.
img_file* img_open(const char* path);

// The file's size in bytes, as it was when opened.
uint64_t img_size(const img_file* f);

// Reads exactly n bytes at offset off into buf: 0 when all arrived, -1 when the
// range is not wholly inside the file or the read failed.
int img_read(img_file* f, uint64_t off, void* buf, size_t n);

void img_close(img_file* f);

// The files a cue sheet names, looked for below the sheet's folder.
struct img_folder;

// Begins the look-ups of one sheet in folder: the sheet's path up to and with
// its last separator, in the host's form of paths ("" for the current folder).
// Returns nullptr when out of memory.
img_folder* img_folder_begin(const std::string& folder);
void img_folder_end(img_folder* f);

// The longest name a sheet may give, in UTF-8 bytes, for the host's path limit
// (the path put together is checked against it again).
size_t img_folder_name_cap();

// Finds the regular file that parts name below the folder: the UTF-8 names of
// the folders below it, then the file's own. Where the host tells names apart
// by case, a part that does not exist as written is looked up among the names
// of its folder without regard to ASCII case, since sheets are often written
// on hosts that do not; each folder is listed at most once per img_folder.
// Returns 0 with the file's size in *size; -1 when there is no such regular
// file (a folder, a device, a FIFO count as none, and on Windows so does a
// device name such as "COM1.bin" or "NUL"), or the path is longer than the
// host allows. Nothing is opened.
int img_folder_size(img_folder* f, const std::vector<std::string>& parts, uint64_t* size);

// Opens that file, after checking it as above, and checks that what was
// opened is still the same regular file. *path receives its path in the form
// img_open takes (on Windows UTF-8, which holds every name exactly). Returns
// the open file, or nullptr.
img_file* img_folder_open(img_folder* f, const std::vector<std::string>& parts, std::string* path);

// True when what is at the path that parts name, looked up as
// img_folder_size does, is no regular file (a folder, a device, a FIFO): a
// refusal then names it as what it is, not as missing.
bool img_folder_has_other(img_folder* f, const std::vector<std::string>& parts);

// The host's path separator, put between an image's path and the name of a
// file inside it in messages ("/home/u/rips/voices.iso/INTER01.SND",
// "C:\rips\voices.iso\INTER01.SND").
char img_separator();
