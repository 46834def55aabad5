// Writing PCM sample data as a WAV file at once, through the commit of
// fileio/wav_commit.h, with the header of fileio/wav_header.h.
#pragma once

#include <cstdint>

// Writes name as a WAV file (replacing any file of that name, see
// fileio/wav_commit.h for how): the header, then the first bytes of data
// rounded down to whole samples of bits / 8 bytes, as they are (the caller
// hands little-endian samples). Prints "done > name".
// Returns 0; -501 when bits is not 8 or 16, name or data is null, or count,
// rate or channels is 0 (nothing opened or printed); -602 when the file cannot
// be created or not every byte of it reaches the disk (nothing is left of it,
// a file of that name from before stays as it was, and nothing is printed).
int32_t wav_out(const char* name, const uint8_t* data, uint32_t count, int32_t rate, uint16_t bits,
                uint16_t channels);
