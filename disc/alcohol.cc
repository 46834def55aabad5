/*
 * Turns a descriptor's bytes into the place of one data track in the data file. mds_parse takes
 * the lowest-numbered non-audio track of each session, then the highest-numbered session that has
 * one, and checks only afterwards that its mode can be read. place() fills a disc_track from a
 * track block, for the chosen track and again for those of lower-numbered sessions. Offsets found
 * in the bytes pass inside() before anything is read through them.
 */
#include "disc/alcohol.h"

#include <cstring>

#include "platform/byte_order.h"

namespace {

constexpr size_t k_session_size = 24;
constexpr size_t k_track_size = 80;
constexpr size_t k_extra_size = 8;
constexpr size_t k_footer_size = 16;
constexpr size_t k_name_cap = 260;

// True when len bytes at off lie inside n bytes.
bool inside(uint64_t off, uint64_t len, uint64_t n) { return len <= n && off <= n - len; }

bool is_audio_mode(uint8_t mode) { return (mode & 0x0F) == 0x09; }

// A low nibble of 0xD is neither audio nor read here, so such a track can still be chosen and then
// refuses the whole descriptor.
bool is_read_mode(uint8_t mode) {
  uint8_t m = mode & 0x0F;
  return m == 0x0A || m == 0x0B || m == 0x0C;
}

int refuse(disc_refusal* why, int reason) {
  why->why = reason;
  return -1;
}

// The footer's name of the data file: its last path part, or "".
std::string footer_name(const uint8_t* b, size_t n, uint32_t footer_at) {
  if (footer_at == 0 || !inside(footer_at, k_footer_size, n)) return {};
  uint32_t at = le32_at(b + footer_at);
  bool wide = le32_at(b + footer_at + 4) != 0;
  size_t step = wide ? 2 : 1;
  std::string name;
  // p has 64 bits, so stepping on from a 32-bit offset cannot wrap. The cap is tested before the
  // terminator is read, so the longest part kept has 259 characters.
  for (uint64_t p = at;; p += step) {
    if (!inside(p, step, n) || name.size() >= k_name_cap) return {};
    uint16_t c = wide ? le16_at(b + p) : b[p];
    if (c == 0) break;
    if (c < 0x20 || c > 0x7E) return {};
    name.push_back(static_cast<char>(c));
    // "C:\rips\v.mdf" ends as "v.mdf"; a name that ends in a separator ends as "".
    if (c == '/' || c == '\\' || c == ':') name.clear();
  }
  if (name.empty() || name[0] == '*') return {};
  return name;
}

// Where the track of block tb lies: false for a sector size not read here.
bool place(const uint8_t* b, size_t n, const uint8_t* tb, disc_track* out) {
  uint32_t size = le16_at(tb + 0x10);
  if (size != k_cooked_size && size != k_raw_size && size != k_raw_sub_size && size != k_mode2_size)
    return false;
  *out = disc_track{};
  out->sector_size = size;
  out->start = le64_at(tb + 0x28);
  out->first = le32_at(tb + 0x24);
  uint32_t extra_at = le32_at(tb + 0x0C);
  if (extra_at != 0 && inside(extra_at, k_extra_size, n)) {
    uint32_t length = le32_at(b + extra_at + 4);
    if (length != 0) out->count = length;
  }
  return true;
}

}  // namespace

bool mds_is_descriptor(const uint8_t* b, size_t n) {
  return n >= k_mds_header_size && std::memcmp(b, "MEDIA DESCRIPTOR", 16) == 0;
}

int mds_parse(const uint8_t* b, size_t n, rip_track* out, std::string* mdf_name,
              disc_refusal* why) {
  if (!mds_is_descriptor(b, n)) return refuse(why, k_refused_damaged);
  uint32_t sessions = le16_at(b + 0x14);
  uint32_t sessions_at = le32_at(b + 0x50);
  // The limit of 99 also keeps s within first[] and number[].
  if (sessions == 0 || sessions > 99 ||
      !inside(sessions_at, uint64_t{sessions} * k_session_size, n))
    return refuse(why, k_refused_damaged);
  // Each session's first data track, by track number, whether its mode is
  // read here or not.
  const uint8_t* first[99] = {};
  uint32_t number[99] = {};
  int chosen = -1;
  for (uint32_t s = 0; s < sessions; ++s) {
    const uint8_t* sb = b + sessions_at + s * k_session_size;
    number[s] = le16_at(sb + 8);
    uint32_t blocks = sb[0x0A];
    uint32_t tracks_at = le32_at(sb + 0x14);
    if (!inside(tracks_at, uint64_t{blocks} * k_track_size, n))
      return refuse(why, k_refused_damaged);
    for (uint32_t k = 0; k < blocks; ++k) {
      const uint8_t* tb = b + tracks_at + k * k_track_size;
      uint8_t point = tb[4];
      if (point < 1 || point > 99 || is_audio_mode(tb[0])) continue;
      // Blocks may come in any order: points 3, 2 give 2. Of equal points the earlier block stays.
      if (first[s] == nullptr || point < first[s][4]) first[s] = tb;
    }
    // The session's own number decides, not its position; of equal numbers the later block wins.
    if (first[s] != nullptr && (chosen < 0 || number[s] >= number[chosen]))
      chosen = static_cast<int>(s);
  }
  if (chosen < 0) return refuse(why, k_refused_no_data_track);
  const uint8_t* tb = first[chosen];
  if (!is_read_mode(tb[0])) {
    // An older session would show files the disc no longer shows.
    static const char k_hex[] = "0123456789ABCDEF";
    why->track = tb[4];
    why->mode = std::string("0x") + k_hex[tb[0] >> 4] + k_hex[tb[0] & 0x0F];
    return refuse(why, k_refused_mode);
  }
  *out = rip_track{};
  if (!place(b, n, tb, &out->track)) return refuse(why, k_refused_damaged);
  // disc_lba must be taken before first is zeroed: a track at sector 12000 gets disc_lba 12000 and
  // first 0.
  out->disc_lba = out->track.first;
  out->track.first = 0;
  for (uint32_t s = 0; s < sessions; ++s) {
    // Earlier tracks keep their disc sector in first; one that cannot be read or placed is dropped
    // without refusing the disc.
    disc_track earlier;
    if (first[s] != nullptr && is_read_mode(first[s][0]) && number[s] < number[chosen] &&
        place(b, n, first[s], &earlier))
      out->earlier.push_back(earlier);
  }
  *mdf_name = footer_name(b, n, le32_at(tb + 0x34));
  return 0;
}
