// Byte order of stored numbers. Voice files store numbers big-endian, WAV
// files little-endian, and disc images either way (ISO 9660 and Alcohol
// little-endian, Nero big-endian); all are assembled byte by byte, so neither
// the host's byte order nor the alignment of the address matters. The readers
// trust their caller: p must point at that many readable bytes.
#pragma once

#include <cstdint>

inline uint32_t be32_at(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint64_t be64_at(const uint8_t* p) { return uint64_t{be32_at(p)} << 32 | be32_at(p + 4); }

inline uint16_t le16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t le32_at(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint64_t le64_at(const uint8_t* p) { return le32_at(p) | uint64_t{le32_at(p + 4)} << 32; }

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

inline void put_le64(uint8_t* p, uint64_t v) {
  put_le32(p, static_cast<uint32_t>(v));
  put_le32(p + 4, static_cast<uint32_t>(v >> 32));
}
