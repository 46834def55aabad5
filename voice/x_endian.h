// Reversing the byte order inside each element of an array.
#pragma once

#include <cstdint>

// Reverses the bytes of each of count elements of width bytes, reading from src
// and writing to dst. dst is either src itself (in place) or an area that does
// not overlap it. Returns 0; -501 for an odd width, a count of 0 or a null
// area, before any byte is touched. A width of 0 moves nothing and returns 0.
int32_t x_endian(const uint8_t* src, uint8_t* dst, uint32_t count, uint8_t width);
