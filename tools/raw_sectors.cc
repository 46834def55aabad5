/*
 * Builds each sector in a zeroed buffer and seals it last, because the EDC and ECC are computed
 * from the bytes already in place.
 */
#include "tools/raw_sectors.h"

#include <cstring>

#include "disc/cd_ecc.h"

namespace {

uint8_t bcd(uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

}  // namespace

bytes raw_from_cooked(const bytes& cooked, int mode, uint32_t first_lba) {
  size_t n = (cooked.size() + 2047) / 2048;
  bytes raw(n * 2352, 0);
  for (size_t k = 0; k < n; ++k) {
    uint8_t* s = raw.data() + k * 2352;
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    // With first_lba 0, sector 0 gives a = 150, stored as 00:02:00.
    uint32_t a = static_cast<uint32_t>(k) + first_lba + 150;
    s[12] = bcd(a / (60 * 75));
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = static_cast<uint8_t>(mode);
    size_t user = mode == 1 ? 16 : 24;
    if (mode == 2) {
      s[18] = s[22] = 0x08;  // submode: data, Form 1
    }
    // The last block may be short: 5000 cooked bytes make three sectors, the third taking 904 and
    // keeping zeros after them.
    size_t take = cooked.size() - k * 2048 < 2048 ? cooked.size() - k * 2048 : 2048;
    std::memcpy(s + user, cooked.data() + k * 2048, take);
    cd_sector_seal(s);
  }
  return raw;
}

void raw_make_form2(bytes& raw, size_t k) {
  // Both subheader copies change alike, 0x08 to 0x28, before resealing.
  raw[k * 2352 + 18] |= 0x20;
  raw[k * 2352 + 22] |= 0x20;
  cd_sector_seal(raw.data() + k * 2352);
}

bytes raw_audio(size_t n) { return bytes(n * 2352, 0); }
