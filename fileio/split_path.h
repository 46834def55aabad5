// Splitting a path into directory, base name and extension.
#pragma once

#include <cstdint>

// Splits src at its last backslash (the only separator) and its last dot after
// that: "C:\TMP\A.B.WAV" gives "C:\TMP\", "A.B" and "WAV". Bytes are handled one
// by one; no multi-byte encoding is recognised.
// Outputs may be null (that piece is not wanted) and may be the same memory as
// src. Capacities: dir 256, base 64, ext 16 bytes.
// Returns 0; -501 for a null src; -101 when src has 256 bytes or more; -103
// when a requested extension has 16 or more; -102 when a requested base name
// has 64 or more. Outputs are written in the order ext, base, dir, so after
// -102 the extension has been written already.
int32_t split_path(const char* src, char* dir, char* base, char* ext);
