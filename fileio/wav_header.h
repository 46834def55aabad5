// The canonical 44-byte header of a PCM WAV file.
#pragma once

#include <cstdint>

inline constexpr uint32_t k_wav_header_size = 44;

// Fills the 44-byte header for data_len bytes of sample data.
void wav_header(uint8_t out[k_wav_header_size], uint32_t data_len, int32_t rate, uint16_t bits,
                uint16_t channels);
