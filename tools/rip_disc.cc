/*
 * Turns one track into the bytes an image stores, going through full raw sectors for each data
 * size but 2048.
 */
#include "tools/raw_sectors.h"
#include "tools/rip_writers.h"

bytes rip_track_sectors(const rip_disc_track& t, uint32_t sector_size) {
  if (t.cooked.empty()) return bytes(size_t{t.audio_sectors} * rip_audio_size(sector_size), 0);
  if (sector_size == 2048) {
    bytes b = t.cooked;
    b.resize((b.size() + 2047) / 2048 * 2048, 0);
    return b;
  }
  // The track's disc address goes in, so sector headers count from the disc's start, not the
  // track's.
  bytes raw = raw_from_cooked(t.cooked, t.mode, t.lba);
  if (sector_size == 2352) return raw;
  bytes out;
  if (sector_size == 2336) {
    // Mode 2 without sync and header: the subheader first.
    for (size_t at = 0; at < raw.size(); at += 2352)
      out.insert(out.end(), raw.begin() + static_cast<long>(at + 16),
                 raw.begin() + static_cast<long>(at + 2352));
    return out;
  }
  // Any size not handled above also ends here and gets 2352 + 96 bytes per sector.
  out.reserve(raw.size() / 2352 * 2448);
  for (size_t at = 0; at < raw.size(); at += 2352) {
    out.insert(out.end(), raw.begin() + static_cast<long>(at),
               raw.begin() + static_cast<long>(at + 2352));
    out.insert(out.end(), 96, 0);
  }
  return out;
}
