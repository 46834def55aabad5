// The error detection and correction bytes of a raw CD-ROM sector (2352 bytes: sync, header, user
// data, EDC, ECC), as the CD-ROM standard defines them:
// - EDC: a 32-bit CRC, polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least
//   significant bit first, start value 0, stored little-endian;
// - ECC: Reed-Solomon product code over GF(2^8) (x^8 + x^4 + x^3 + x^2 + 1) of bytes 12..2247
//   seen as 1032 + 86 16-bit words in two byte planes: P parity (86 vectors of 24 words + 2, at
//   2076) over the columns, then Q parity (52 vectors of 43 words + 2, at 2248) over the diagonals.
// A CHD's CD codecs leave sync and ECC out of a sector whose ECC the writer could make again (Mode
// 1, and Mode 2 Form 1), and the reader makes them again with cd_ecc_generate.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t k_cd_sector_bytes = 2352;

// The EDC of n bytes at p.
uint32_t cd_edc(const uint8_t* p, size_t n);

// Writes P and Q parity (bytes 2076..2351) of the 2352-byte sector s from its bytes 12..2075: the
// header included where the mode byte (15) is not 2, taken as zero where it is 2 (Mode 2 Form 1's
// ECC leaves the header out, so that a sector keeps its ECC wherever it is copied to).
void cd_ecc_generate(uint8_t* s);

// True when the P and Q parity of s are those cd_ecc_generate writes.
bool cd_ecc_matches(const uint8_t* s);

// Fills EDC and ECC of a raw sector whose sync, header, subheader and user bytes are in place: Mode
// 1 (EDC over 0..2063 at 2064, 8 zero bytes, ECC), Mode 2 Form 1 (EDC over 16..2071 at 2072, ECC
// computed with the header taken as zero), Mode 2 Form 2 (EDC over 16..2347 at 2348, no ECC). Other
// sectors (audio, Mode 0) are left alone.
void cd_sector_seal(uint8_t* s);
