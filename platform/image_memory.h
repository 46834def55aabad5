// The one buffer that holds a whole input file.
#pragma once

#include <cstdint>

// A block of exactly size bytes, not zero-filled (the read overwrites every
// byte); nullptr when size is 0 or the memory cannot be had.
uint8_t* image_alloc(uint32_t size);

// Releases a block from image_alloc; nullptr is allowed.
void image_free(uint8_t* image, uint32_t size);
