// Reading a range of a file into the caller's buffer.
#pragma once

#include <cstdint>

// Reads size bytes from offset (counted from the start of the file) into buf,
// in binary mode. size is at most 2,147,483,647.
// Strict (lenient == 0): 0 when all size bytes arrived, -601 when fewer did.
// Lenient: the number of bytes that arrived.
// Either mode: -501 for an absent path or buffer or a size out of range
// (nothing opened); -1 when the file does not open, after reporting -201 with
// the path. After -601 the bytes that did arrive lie at the start of buf.
int32_t fread_chk(const char* path, uint8_t* buf, uint8_t lenient, uint32_t size, int32_t offset);
