// Names in a cue sheet that is not written in UTF-8: the code page of the rip
// tools of this host's users. On POSIX hosts that is Shift-JIS as Japanese
// Windows writes it (code page 932), since sheets come over from there; on
// Windows the ANSI code page, as the tools running there write it.
#pragma once

#include <cstddef>
#include <string>

// Converts the n bytes at s from that code page into UTF-8 in *out. Returns 0;
// -1 when the bytes are no text of the code page (nothing useful in *out).
int sheet_text_to_utf8(const char* s, size_t n, std::string* out);
