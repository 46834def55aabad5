#include "disc/sector.h"

#include <cstring>

namespace {

constexpr uint8_t k_sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

bool sector_has_sync(const uint8_t* s) { return std::memcmp(s, k_sync, sizeof k_sync) == 0; }

int sector_offset(const disc_track& t, uint64_t lba, uint64_t file_size, uint64_t* off) {
  if (lba < t.first || t.sector_size == 0) return -1;
  uint64_t index = lba - t.first;
  if (index >= t.count) return -1;
  // Sector numbers are 32-bit on the disc, so index * 2352 cannot wrap; the
  // test still keeps it from doing so for any caller.
  if (index > (UINT64_MAX - t.start) / t.sector_size) return -1;
  uint64_t at = t.start + index * t.sector_size;
  if (t.sector_size > file_size || at > file_size - t.sector_size) return -1;
  *off = at;
  return 0;
}

bool sector_in_track(const disc_track& t, uint64_t lba) {
  return lba >= t.first && lba - t.first < t.count;
}

int sector_user_offset(const uint8_t* s, uint32_t sector_size) {
  if (sector_size == k_cooked_size) return 0;
  if (sector_size == k_mode2_size) return (s[2] & 0x20) == 0 ? 8 : -1;
  if ((sector_size != k_raw_size && sector_size != k_raw_sub_size) || !sector_has_sync(s))
    return -1;
  switch (s[15]) {
    case 1:
      return 16;
    case 2:
      // Submode byte of the subheader, bit 5: Form 2 (2324 user bytes).
      return (s[18] & 0x20) == 0 ? 24 : -1;
    default:
      return -1;
  }
}
