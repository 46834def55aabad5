// Joliet names (UCS-2, big-endian) as the host's own directory search gives
// names: UTF-8 on POSIX hosts, the ANSI code page on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts n UCS-2 big-endian characters at be (2n bytes) into out, which has
// room for cap bytes, and ends the text. What the host cannot show becomes
// '?'. Returns the length in bytes, or -1 when it does not fit (nothing useful
// in out).
int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap);
