// The voice bank record of a .SND file, and the work done on a loaded image.
//
// Record layout (offsets from the record's first byte; numbers big-endian):
//    0  10  offset signature 00 0C 00 30 00 3A 00 44 00 48
//   10   6  not read
//   16  48  block signature: 32 zero bytes, 39 06 3D 19 14 60 1B 4C 75 2B, 6 zero bytes
//   64  10  not read
//   74   1  last voice index (voices = value + 1, 1 to 256)
//   75   3  not read
//   78  32 per voice: +0 sample offset (from the record's first byte),
//              +4 last sample index (samples = value + 1, 16-bit big-endian),
//              +8..31 not read
// The record starts at a file offset that is a multiple of 4; the lowest such
// offset that holds both signatures is the record.
#pragma once

#include <cstdint>

inline constexpr uint8_t k_offset_signature[10] = {0x00, 0x0C, 0x00, 0x30, 0x00,
                                                   0x3A, 0x00, 0x44, 0x00, 0x48};
inline constexpr uint8_t k_block_signature[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,
    0x39, 0x06, 0x3D, 0x19, 0x14, 0x60, 0x1B, 0x4C, 0x75, 0x2B, 0, 0, 0, 0, 0, 0};

inline constexpr uint32_t k_block_signature_at = 16;
inline constexpr uint32_t k_signed_size = 64;  // both signatures end here
inline constexpr uint32_t k_last_voice_at = 74;
inline constexpr uint32_t k_voice_table_at = 78;
inline constexpr uint32_t k_voice_entry_size = 32;

// Offset of the record in the image, or -1 when no candidate holds both
// signatures. Candidates whose 64 signed bytes would pass the end of the image
// are not tested, so no byte outside it is read.
int64_t vos_find(const uint8_t* image, uint32_t size);

// Writes every voice of the record at offset at as "<base>_NN.WAV" at rate.
// A voice whose entry or samples do not lie wholly inside the image fails the
// file with -202 naming path. The first voice that fails ends the walk; the
// voices before it stay written. The image is only read (voices that share
// samples each get them as the file holds them), through map_guard: when the
// image is a mapping of a file that shrank, the read message (-601,
// "fread_chk") is reported and the WAV being written is not left behind.
// Returns 0, or -1 with the failure reported. base has at most 63 bytes.
int32_t vos_write(const uint8_t* image, uint32_t size, uint32_t at, const char* base,
                  const char* path, int32_t rate);

// The in-memory half of one file's extraction: the search, then the walk.
// A file without a record gives -1 and prints nothing.
int32_t vos_extract(const uint8_t* image, uint32_t size, const char* base, const char* path,
                    int32_t rate);
