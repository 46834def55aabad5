// Building synthetic .SND files that hold a voice bank record. Used by the
// sample-disc generator, the tests and the fuzzer's seeds; none of our data
// comes from anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

void put_be16(bytes& b, size_t at, uint16_t v);
void put_be32(bytes& b, size_t at, uint32_t v);

// Writes both signatures and the last voice index of a record at offset at
// (grows b as needed). The unread fields get fill.
void snd_put_record(bytes& b, size_t at, uint8_t last_voice_index, uint8_t fill = 0);

// Writes voice entry k (from 1) of the record at offset at.
void snd_put_entry(bytes& b, size_t at, unsigned k, uint32_t sample_offset, uint32_t last_sample,
                   uint8_t fill = 0);

// Where things go in a file made by snd_file.
struct snd_layout {
  uint32_t record_at = 0;  // file offset of the record; a multiple of 4 to be found
  uint32_t gap = 0;        // bytes between the voice table and the first samples
  uint32_t tail = 0;       // bytes after the last samples
  uint8_t fill = 0x5A;     // value of the bytes before, between and after
};

// A whole file: bytes before the record, the record with one entry per voice,
// then each voice's samples as 16-bit big-endian numbers, back to back.
bytes snd_file(const std::vector<std::vector<int16_t>>& voices, const snd_layout& layout = {});

// The WAV file the program must write for samples at rate.
bytes expected_wav(const std::vector<int16_t>& samples, int32_t rate);

bool write_bytes(const std::string& path, const bytes& b);
bytes read_bytes(const std::string& path);
