// Sectors of a data track: where a logical sector lies in the image file and
// where its 2048 user bytes lie in the sector.
//
// Cooked tracks store the 2048 user bytes alone. Raw tracks store 2352 bytes
// a sector: the 12-byte sync pattern 00 FF x10 00, a 4-byte header whose last
// byte is the mode, then for Mode 1 the user bytes at 16, for Mode 2 an 8-byte
// subheader (two copies of file, channel, submode, coding) and, in Form 1
// (submode bit 5 clear), the user bytes at 24. EDC/ECC are not checked. Raw
// sectors with subchannel store 2448 bytes: the 2352 above, then 96 bytes of
// subchannel data, which are skipped. Mode 2 tracks may also be stored without
// sync and header, 2336 bytes a sector: the subheader, then in Form 1 the user
// bytes at 8.
#pragma once

#include <cstdint>

inline constexpr uint32_t k_user_size = 2048;
inline constexpr uint32_t k_cooked_size = 2048;
inline constexpr uint32_t k_raw_size = 2352;
inline constexpr uint32_t k_raw_sub_size = 2448;
inline constexpr uint32_t k_mode2_size = 2336;

struct disc_track {
  uint64_t start = 0;  // byte offset of the track's first sector in its file
  uint32_t sector_size =
      k_cooked_size;            // k_cooked_size, k_raw_size, k_raw_sub_size or k_mode2_size
  uint64_t first = 0;           // logical sector number of that first sector
  uint64_t count = UINT64_MAX;  // sectors in the track, where its descriptor says
};

// The byte offset of logical sector lba in a file of file_size bytes: 0 with
// it in *off when the sector belongs to the track and lies wholly inside the
// file; -1 otherwise.
int sector_offset(const disc_track& t, uint64_t lba, uint64_t file_size, uint64_t* off);

// True when logical sector lba belongs to the track (wherever the file ends).
bool sector_in_track(const disc_track& t, uint64_t lba);

// Where the user bytes of one sector (sector_size bytes at s) begin: 0 for a
// cooked sector, 16 or 24 for a raw one (with or without subchannel), 8 for a
// Mode 2 one without header; -1 when
// the sector holds no 2048 user bytes (no sync pattern, Mode 0 or an unknown mode, Mode 2 Form 2).
int sector_user_offset(const uint8_t* s, uint32_t sector_size);

// True when the 12 bytes at s are the sync pattern of a raw sector.
bool sector_has_sync(const uint8_t* s);
