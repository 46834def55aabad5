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
