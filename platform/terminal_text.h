// Shown-on-a-terminal conversion of the program's Shift-JIS texts (POSIX hosts).
// Separate from the console so that the rules can be tested without a terminal.
#pragma once

#include <cstddef>
#include <string>

// True when the locale the environment names (the first non-empty of LC_ALL,
// LC_CTYPE and LANG) uses UTF-8. Arguments may be null.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// Converts Shift-JIS text to UTF-8. On any conversion failure the bytes are
// returned unchanged, so nothing is ever lost from the console.
std::string sjis_to_utf8(const char* sjis, size_t n);
