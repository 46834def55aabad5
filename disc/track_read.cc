#include "disc/track_read.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Raw sectors are read this many at a time: about a megabyte, large enough
// that the copy, not the call, sets the pace.
constexpr uint64_t k_block_sectors = 448;

int read_cooked(const disc_source& f, const disc_track& t, uint64_t lba, uint8_t* out, uint64_t n) {
  uint64_t off;
  if (sector_offset(t, lba, source_size(f), &off) != 0) return -1;
  // The last sector wanted must belong to the track, not to the next one.
  if (n != 0 && !sector_in_track(t, lba + (n - 1) / k_user_size)) return -1;
  // The last byte wanted must be in the file too; a cooked image may end in a
  // part of a sector only where no file's bytes lie.
  if (n > source_size(f) - off) return -1;
  return source_read(f, off, out, static_cast<size_t>(n));
}

int read_raw(const disc_source& f, const disc_track& t, uint64_t lba, uint8_t* out, uint64_t n) {
  uint64_t sectors = n / k_user_size + (n % k_user_size != 0);
  if (sectors == 0) return 0;
  uint64_t first_off, last_off;
  if (sector_offset(t, lba, source_size(f), &first_off) != 0 ||
      sector_offset(t, lba + sectors - 1, source_size(f), &last_off) != 0) {
    return -1;
  }
  uint64_t block = sectors < k_block_sectors ? sectors : k_block_sectors;
  const uint64_t size = t.sector_size;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[block * size]);
  if (!buf) return -1;
  uint64_t done = 0;
  for (uint64_t s = 0; s < sectors; s += block) {
    uint64_t count = sectors - s < block ? sectors - s : block;
    if (source_read(f, first_off + s * size, buf.get(), count * size) != 0) return -1;
    for (uint64_t k = 0; k < count; ++k) {
      const uint8_t* sec = buf.get() + k * size;
      int user = sector_user_offset(sec, t.sector_size);
      if (user < 0) return -1;
      uint64_t take = n - done < k_user_size ? n - done : k_user_size;
      std::memcpy(out + done, sec + user, static_cast<size_t>(take));
      done += take;
    }
  }
  return 0;
}

}  // namespace

int track_read(const disc_source& f, const disc_track& t, uint64_t lba, uint8_t* out, uint64_t n) {
  if (t.sector_size == k_cooked_size) return read_cooked(f, t, lba, out, n);
  if (t.sector_size == k_raw_size || t.sector_size == k_raw_sub_size ||
      t.sector_size == k_mode2_size)
    return read_raw(f, t, lba, out, n);
  return -1;
}
