// One adapter per codec library, each decoding one stream into exactly out_n bytes. Internal to the
// CHD codecs (disc/chd_codec.cc puts them together into hunk codecs). Each returns 0, or -1 when
// the stream does not decode to exactly out_n bytes; none reads outside in[0, in_n) nor writes
// outside out[0, out_n), and none keeps state past the call.
#pragma once

#include <cstddef>
#include <cstdint>

// Raw Deflate (no zlib header), as the 'zlib' codec and the CD codecs' subcode hold it.
int chd_inflate(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n);

// Raw LZMA1 without a header, lc 3 lp 0 pb 2 and a dictionary made for a block of dict_for bytes,
// as the CHD writer's encoder settings give it; an end marker after the last byte is allowed.
int chd_unlzma(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n, uint32_t dict_for);

// The dictionary size the CHD writer's LZMA settings give a block of n bytes (at least n).
uint32_t chd_lzma_dict_size(uint32_t n);

// FLAC frames without the stream header, 2 channels of 16 bits at 44100 Hz in blocks of block
// samples, stored as big_endian (or little-endian) 16-bit samples; out_n is a multiple of 4. On
// success *consumed is the number of input bytes the frames took.
int chd_unflac(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n, uint32_t block,
               bool big_endian, size_t* consumed);

// The FLAC block size (samples a channel) the CHD writer uses for a hunk of n bytes: n / 4 halved
// until it is at most limit (2048 for 'flac', 2352 for the CD codec).
uint32_t chd_flac_block(uint32_t n, uint32_t limit);

// One Zstandard frame (or several) filling out_n bytes.
int chd_unzstd(const uint8_t* in, size_t in_n, uint8_t* out, size_t out_n);
