// Cue sheets: which file holds a rip's first data track, and how.
//
// The text is untrusted. Keywords count in any case; lines end in LF, CRLF or
// CR; a UTF-8 byte-order mark at the start is skipped; REM, INDEX 00, PREGAP,
// FLAGS and every unknown line are ignored. FILE names may be quoted (blanks
// and parentheses inside) or bare, with or without their type word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct cue_data_track {
  std::string file;                       // the FILE name as the sheet writes it
  std::vector<std::string> files_before;  // the FILE names before that one, in order
  uint32_t sector_size = 0;               // 2048 (MODE1/2048) or 2352 (MODE1/2352, MODE2/2352)
  uint64_t start = 0;  // INDEX 01 of the track in its file, in sectors (0 when absent)
};

// Finds the first data track of a sheet of n bytes. Returns 0 with it in *out;
// -1 when the text is no cue sheet (a NUL byte, no FILE before a TRACK) or
// names no data track of a mode above.
int cue_parse(const char* text, size_t n, cue_data_track* out);
