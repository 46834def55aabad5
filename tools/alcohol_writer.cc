/*
 * Writes a disc as an Alcohol pair: a .mds descriptor and a .mdf with the sectors of all tracks
 * end to end. The place of each table is worked out first, because the tables point at each other
 * by byte offset; a pass over the sessions then fills them and appends the sectors. Sessions must
 * be numbered from 1 without holes and tracks sorted by session, since the last track gives the
 * session count and each session is taken as one run of tracks.
 */
#include <cstring>

#include "platform/byte_order.h"
#include "tools/rip_writers.h"

bool mds_write(const rip_disc& disc, const std::string& dir, const std::string& stem,
               const std::string& mdf_name) {
  if (disc.tracks.empty()) return false;
  const uint32_t sessions = static_cast<uint32_t>(disc.tracks.back().session);
  const size_t n_tracks = disc.tracks.size();
  const size_t sessions_at = 88;
  // One session with one track puts the blocks at 112, the extras at 112 + 80 * 4 = 432, the
  // footer at 440 and the name at 456.
  const size_t blocks_at = sessions_at + 24 * sessions;
  const size_t extras_at = blocks_at + 80 * (3 * sessions + n_tracks);
  const size_t footer_at = extras_at + 8 * n_tracks;
  const size_t name_at = footer_at + 16;
  // Without a given name the descriptor holds this pattern, while the data file itself is saved
  // under the stem.
  std::string name = mdf_name.empty() ? "*.mdf" : mdf_name;
  bytes m(name_at + name.size() + 1, 0);
  std::memcpy(m.data(), "MEDIA DESCRIPTOR", 16);
  m[16] = 1;
  m[17] = 3;
  put_le16(&m[0x14], sessions);
  put_le32(&m[0x50], static_cast<uint32_t>(sessions_at));
  put_le32(&m[footer_at], static_cast<uint32_t>(name_at));
  std::memcpy(m.data() + name_at, name.data(), name.size());

  bytes mdf;
  size_t block = blocks_at;
  for (uint32_t s = 1; s <= sessions; ++s) {
    size_t sb = sessions_at + 24 * (s - 1);
    uint32_t first = 0, last = 0, start = 0, end = 0;
    for (size_t i = 0; i < n_tracks; ++i) {
      const rip_disc_track& t = disc.tracks[i];
      if (t.session != static_cast<int>(s)) continue;
      uint32_t len = t.cooked.empty() ? t.audio_sectors
                                      : static_cast<uint32_t>((t.cooked.size() + 2047) / 2048);
      if (first == 0) {
        first = static_cast<uint32_t>(i + 1);
        start = t.lba;
      }
      last = static_cast<uint32_t>(i + 1);
      end = t.lba + len;
    }
    // For a track at sector 0 this wraps to 0xFFFFFF6A, which is -150 as a signed 32-bit number.
    put_le32(&m[sb], start - 150);
    put_le32(&m[sb + 4], end);
    put_le16(&m[sb + 8], s);
    m[sb + 0x0A] = static_cast<uint8_t>(3 + last - first + 1);
    m[sb + 0x0B] = 3;
    put_le16(&m[sb + 0x0C], first);
    put_le16(&m[sb + 0x0E], last);
    put_le32(&m[sb + 0x14], static_cast<uint32_t>(block));
    // The lead-in entries: first track, last track, lead-out.
    for (uint8_t point = 0xA0; point <= 0xA2; ++point) {
      m[block + 4] = point;
      block += 80;
    }
    for (uint32_t k = first; k <= last; ++k) {
      const rip_disc_track& t = disc.tracks[k - 1];
      bytes sectors = rip_track_sectors(t, disc.sector_size);
      bool audio = t.cooked.empty();
      m[block] = audio ? 0xA9 : t.mode == 1 ? 0xAA : 0xAC;
      m[block + 1] = disc.sector_size == 2448 ? 0x08 : 0x00;
      m[block + 2] = audio ? 0x10 : 0x14;
      m[block + 4] = static_cast<uint8_t>(k);
      // Minutes, seconds and frames at 75 frames a second, counted from 150 sectors before sector
      // 0: sector 0 becomes 00:02:00.
      uint32_t a = t.lba + 150;
      m[block + 9] = static_cast<uint8_t>(a / 4500);
      m[block + 10] = static_cast<uint8_t>(a / 75 % 60);
      m[block + 11] = static_cast<uint8_t>(a % 75);
      size_t extra = extras_at + 8 * (k - 1);
      put_le32(&m[block + 0x0C], static_cast<uint32_t>(extra));
      // Audio sectors can differ in size from the disc's data sectors, so the sector count below
      // has to divide by this size.
      const uint32_t size = audio ? rip_audio_size(disc.sector_size) : disc.sector_size;
      put_le16(&m[block + 0x10], size);
      put_le32(&m[block + 0x24], t.lba);
      // The size so far is where this track starts, so it must be read before the track's sectors
      // are appended.
      put_le64(&m[block + 0x28], mdf.size());
      put_le32(&m[block + 0x30], 1);
      put_le32(&m[block + 0x34], static_cast<uint32_t>(footer_at));
      put_le32(&m[extra], k == first ? 150 : 0);
      put_le32(&m[extra + 4], static_cast<uint32_t>(sectors.size() / size));
      mdf.insert(mdf.end(), sectors.begin(), sectors.end());
      block += 80;
    }
  }
  return write_bytes(dir + "/" + stem + ".mds", m) &&
         write_bytes(dir + "/" + (mdf_name.empty() ? stem + ".mdf" : mdf_name), mdf);
}
