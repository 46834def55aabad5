// Joliet names (UCS-2, big-endian) as the host's own directory search gives
// names: UTF-8 on every host (on Windows the program's form of names,
// platform/host_name_win32.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Converts n UCS-2 big-endian characters at be (2n bytes) into out, which has
// room for cap bytes, and ends the text. What the host cannot show becomes
// '?'. Returns the length in bytes, or -1 when it does not fit (nothing useful
// in out).
int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap);

// A name of the primary directory, n bytes as the disc holds them (no NUL
// among them), into out with room for cap bytes, ended. POSIX hosts keep the
// bytes. Windows gives the text of the ANSI code page in UTF-8, its form of
// names, so that a Shift-JIS name under code page 932 is read as Shift-JIS and
// never as the UTF-8 its bytes may also happen to be; bytes that are no text
// of the code page, or whose UTF-8 does not fit, stay as they are. Returns
// the length in bytes, or -1 when the bytes do not fit.
int primary_to_host(const char* raw, size_t n, char* out, size_t cap);
