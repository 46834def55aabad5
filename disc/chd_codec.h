// The codecs of a CHD image's hunks: one call decodes one hunk, whatever its codec. The container
// (header, hunk map, metadata) lives apart from this and checks each decoded hunk's CRC against the
// map; the codec does not. Each codec is a small adapter over the library made for it (zlib,
// liblzma, libFLAC, libzstd); the CD codecs split a hunk into sector data and subcode and remake
// what the writer left out (sync pattern, ECC).
#pragma once
#include <cstddef>
#include <cstdint>
// A codec's four-character tag as a CHD header stores it, big-endian ('cdlz' = 0x63646c7a).
constexpr uint32_t chd_tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
         uint8_t(d);
}
// False in a build made without the codec libraries: every CHD is refused then.
bool chd_codecs_built();
// True when this build decodes hunks of codec tag.
bool chd_codec_known(uint32_t tag);
// Decodes one compressed hunk (in_len bytes at in) into exactly hunk_bytes bytes at out. unit_bytes
// is the header's unit size (2448 for a CD: 2352 sector bytes + 96 subcode bytes a frame).
// Thread-safe: no state outlives the call. Returns 0; -1 when the data does not decode to exactly
// hunk_bytes, or the codec is not known, or hunk_bytes is above 16 MiB (no writer makes such
// hunks). Never reads outside in[0, in_len) nor writes outside out[0, hunk_bytes).
int chd_codec_decode(uint32_t tag, const uint8_t* in, size_t in_len, uint8_t* out,
                     uint32_t hunk_bytes, uint32_t unit_bytes);
