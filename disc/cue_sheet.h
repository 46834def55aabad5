// Cue sheets: which file holds the data track a lettered host reads, where
// that track lies on the disc, and what the sheet's FILE names may be.
//
// The text is untrusted. Keywords count in any case; lines end in LF, CRLF or
// CR; a UTF-8 byte-order mark at the start is skipped; INDEX 00, FLAGS and
// every unknown line are ignored. FILE names may be quoted (blanks and
// parentheses inside) or bare, with or without their type word.
//
// Where the track lies: the sectors of the files before its own, its INDEX 01
// in its file, and the sectors that no file holds: PREGAP and POSTGAP, and the
// gap between sessions ("REM SESSION 02"): the lead-out of the session before
// (REM LEAD-OUT, else 6,750 sectors after the first session and 2,250 after a
// later one), the lead-in (REM LEAD-IN, else 4,500) and, unless the sheet puts
// it in a file (INDEX 00) or writes PREGAP, the new session's first pregap
// (REM PREGAP, else 150): 11,400 sectors in all for the usual second session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc/disc_refusal.h"

// A CD holds at most 99 tracks, so no sheet of one needs more lines of either.
inline constexpr size_t k_cue_max_files = 99;
inline constexpr size_t k_cue_max_tracks = 99;

struct cue_file {
  std::string name;          // the FILE name as the sheet writes it (bytes)
  uint32_t sector_size = 0;  // of the first track in it; 2352 when it holds none
  int line = 0;              // of the FILE line, from 1
};

// A data track of an earlier session: a later session's file system may name
// its sectors for files it keeps from it.
struct cue_earlier_track {
  size_t file = 0;              // index in files of the one it is in
  uint32_t sector_size = 0;     // as cue_data_track's
  uint64_t start = 0;           // its INDEX 01 in its file, in sectors
  uint64_t gaps = 0;            // sectors before that INDEX 01 on the disc that no file holds
  uint64_t count = UINT64_MAX;  // up to the next track in its file, when one follows
};

struct cue_data_track {
  std::vector<cue_file> files;  // every FILE line of the sheet, in order
  size_t file = 0;              // index in files of the one the track is in
  uint32_t sector_size = 0;     // 2048 (MODE1/2048, MODE2/2048), 2352 (MODE1/2352,
                                // MODE2/2352) or 2336 (MODE2/2336)
  uint64_t start = 0;           // INDEX 01 of the track in its file, in sectors (0 when absent)
  uint64_t gaps = 0;            // sectors before that INDEX 01 on the disc that no file holds
  bool utf8 = false;            // names are UTF-8: a byte-order mark, or valid UTF-8 beyond ASCII
  std::vector<cue_earlier_track> earlier;  // every read data track of the sessions before
};

// Finds the first data track of the sheet's last session that has one, in a
// sheet of n bytes, and every data track of a mode read in the sessions
// before it. Returns 0 with it in *out; -1 with the reason in *why:
// k_refused_not_image for a text with a NUL byte or without a FILE line;
// k_refused_sheet_line with its line for a TRACK before any FILE, a FILE
// without a name or whose bare name is followed by a word that is no type, more FILE or TRACK lines
// than a CD holds, a TRACK of no known mode, or a time that is malformed or out of range (seconds
// 0-59, frames 0-74); k_refused_no_data_track; k_refused_mode with the track and its mode when the
// last session's first data track is of a mode not read (MODE2/2324, CDI).
int cue_parse(const char* text, size_t n, cue_data_track* out, disc_refusal* why);

// True when the n bytes at s are valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool cue_valid_utf8(const char* s, size_t n);

// Splits a FILE name, decoded to UTF-8, into the names of the folders below
// the sheet's folder and, last, of the file. '/' and '\' both separate; "."
// parts and empty parts go. A name that begins with a separator or a drive
// ("C:") was written with a whole path on another machine: only its last
// part counts, looked for beside the sheet. Returns 0; -1 (the sheet is
// refused) for an empty name, a name longer than max_len bytes, a ".." part,
// a control byte, or a ':' elsewhere unless colon_is_byte (where the host
// holds it in a name; on Windows it names a stream).
int cue_name_parts(std::string_view name, size_t max_len, bool colon_is_byte,
                   std::vector<std::string>* parts);
