// The reused buffer that holds a whole input file when it is read rather than
// mapped: one block for the whole run, grown when a larger file comes and
// never shrunk, so no fresh zeroed memory is taken per file.
#pragma once

#include <cstdint>

// The buffer with room for at least size bytes; what it held before is not
// kept. nullptr when size is 0 or the memory cannot be had (the buffer held
// before is then released). The pointer is valid until the next call or
// image_buffer_release.
uint8_t* image_buffer(uint64_t size);

// Gives the buffer back.
void image_buffer_release();
