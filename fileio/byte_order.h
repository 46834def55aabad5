// Byte order of stored numbers. Input files store numbers big-endian, output
// files little-endian; both are assembled byte by byte, so neither the host's
// byte order nor the alignment of the address matters.
#pragma once

#include <cstdint>

// Reads 4 bytes at p as a big-endian number. Trusts its caller: p must point
// at 4 readable bytes.
inline uint32_t be32_at(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
