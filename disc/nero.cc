#include "disc/nero.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/byte_order.h"

namespace {

constexpr size_t k_dao_header = 22;
constexpr int k_max_track = 99;

int from_bcd(uint8_t v) {
  if ((v >> 4) > 9 || (v & 0x0F) > 9) return -1;
  return (v >> 4) * 10 + (v & 0x0F);
}

bool is_audio(uint32_t mode) { return mode == 0x07 || mode == 0x10; }

// The size of a data sector of a mode, or 0 for what is not read.
uint32_t data_sector_size(uint32_t mode) {
  switch (mode) {
    case 0x03:
      return k_mode2_size;
    case 0x00:
    case 0x02:
      return k_cooked_size;
    case 0x05:
    case 0x06:
      return k_raw_size;
    case 0x0F:
    case 0x11:
      return k_raw_sub_size;
    default:
      return 0;
  }
}

// Where index 1 of each track lies on the disc, from the last cue chunk.
struct cue_points {
  int64_t lba[k_max_track + 1];
  bool have[k_max_track + 1];
};

void read_cue(const uint8_t* p, size_t n, bool msf, cue_points* c) {
  for (int t = 0; t <= k_max_track; ++t) c->have[t] = false;
  for (size_t at = 0; n - at >= 8; at += 8) {
    const uint8_t* e = p + at;
    int track = from_bcd(e[1]), index = from_bcd(e[2]);
    if (track < 1 || track > k_max_track || index != 1) continue;
    int64_t lba;
    if (msf) {
      int m = from_bcd(e[5]), s = from_bcd(e[6]), f = from_bcd(e[7]);
      if (m < 0 || s < 0 || f < 0) continue;
      lba = (int64_t{m} * 60 + s) * 75 + f - 150;
    } else {
      lba = static_cast<int32_t>(be32_at(e + 4));
    }
    c->lba[track] = lba;
    c->have[track] = true;
  }
}

// The first data track of a chunk of one session's tracks: 1 with it in *out,
// 2 when its mode is not read (its number and mode in *why), 0 when there is
// none, -1 when the chunk is malformed.
int not_read(int number, uint32_t mode, disc_refusal* why) {
  static const char k_hex[] = "0123456789ABCDEF";
  why->track = number;
  why->mode = std::string("0x") + k_hex[(mode >> 4) & 0x0F] + k_hex[mode & 0x0F];
  if (mode > 0xFF) why->mode = std::to_string(mode);
  return 2;
}

int dao_track(const uint8_t* p, size_t n, bool v2, uint64_t file_size, const cue_points& cue,
              rip_track* out, disc_refusal* why) {
  if (n < k_dao_header) return -1;
  const size_t block = v2 ? 42 : 30;
  int first_number = p[20];
  size_t tracks = (n - k_dao_header) / block;
  if (tracks > k_max_track) return -1;
  for (size_t k = 0; k < tracks; ++k) {
    const uint8_t* b = p + k_dao_header + k * block;
    uint32_t size = static_cast<uint32_t>(b[12] << 8 | b[13]);
    if (is_audio(b[14])) continue;
    uint32_t want = data_sector_size(b[14]);
    if (want == 0) return not_read(first_number + static_cast<int>(k), b[14], why);
    if (size != want) return -1;
    uint64_t start = v2 ? be64_at(b + 26) : be32_at(b + 22);
    uint64_t end = v2 ? be64_at(b + 34) : be32_at(b + 26);
    if (start > end || end > file_size) return -1;
    *out = rip_track{};
    out->track.sector_size = size;
    out->track.start = start;
    out->track.count = (end - start) / size;
    int number = first_number + static_cast<int>(k);
    if (number >= 1 && number <= k_max_track && cue.have[number] && cue.lba[number] >= 0)
      out->disc_lba = static_cast<uint64_t>(cue.lba[number]);
    return 1;
  }
  return 0;
}

// The same for a track-at-once chunk, whose tracks come after tracks_before.
int tao_track(const uint8_t* p, size_t n, bool v2, uint64_t file_size, int tracks_before,
              rip_track* out, disc_refusal* why) {
  const size_t block = v2 ? 32 : 20;
  size_t tracks = n / block;
  if (tracks > k_max_track) return -1;
  for (size_t k = 0; k < tracks; ++k) {
    const uint8_t* b = p + k * block;
    uint64_t start = v2 ? be64_at(b) : be32_at(b);
    uint64_t length = v2 ? be64_at(b + 8) : be32_at(b + 4);
    uint32_t mode = be32_at(b + (v2 ? 16 : 8));
    uint32_t lba = be32_at(b + (v2 ? 20 : 12));
    if (is_audio(mode)) continue;
    uint32_t size = data_sector_size(mode);
    if (size == 0) return not_read(tracks_before + static_cast<int>(k) + 1, mode, why);
    if (start > file_size || length > file_size - start) return -1;
    *out = rip_track{};
    out->track.sector_size = size;
    out->track.start = start;
    out->track.count = length / size;
    out->disc_lba = lba;
    return 1;
  }
  return 0;
}

}  // namespace

bool nrg_footer(const uint8_t* tail, size_t n, uint64_t file_size, uint64_t* chain_at,
                uint64_t* chain_end, bool* v2) {
  if (n >= 12 && file_size >= 12 && std::memcmp(tail + n - 12, "NER5", 4) == 0) {
    *chain_at = be64_at(tail + n - 8);
    *chain_end = file_size - 12;
    *v2 = true;
  } else if (n >= 8 && file_size >= 8 && std::memcmp(tail + n - 8, "NERO", 4) == 0) {
    *chain_at = be32_at(tail + n - 4);
    *chain_end = file_size - 8;
    *v2 = false;
  } else {
    return false;
  }
  return *chain_at <= *chain_end;
}

int nrg_parse(const uint8_t* chain, size_t n, uint64_t file_size, rip_track* out,
              disc_refusal* why) {
  cue_points cue;
  for (int t = 0; t <= k_max_track; ++t) cue.have[t] = false;
  bool found = false, last_not_read = false;
  bool known = false;  // a chunk of a Nero image seen: the footer was no chance match
  int tracks = 0;      // of the chunks before, disc-at-once and track-at-once alike
  rip_track track, last;
  std::vector<disc_track> earlier;
  disc_refusal mode;
  for (size_t at = 0; n - at >= 8;) {
    const uint8_t* id = chain + at;
    uint32_t size = be32_at(chain + at + 4);
    if (std::memcmp(id, "END!", 4) == 0) break;
    if (size > n - at - 8) {
      why->why = known ? k_refused_damaged : k_refused_not_image;
      return -1;
    }
    const uint8_t* body = chain + at + 8;
    for (const char* k : {"CUEX", "CUES", "DAOX", "DAOI", "ETN2", "ETNF", "SINF", "MTYP"})
      known |= std::memcmp(id, k, 4) == 0;
    int r = 0;
    if (std::memcmp(id, "CUEX", 4) == 0 || std::memcmp(id, "CUES", 4) == 0) {
      read_cue(body, size, id[3] == 'S', &cue);
    } else if (std::memcmp(id, "DAOX", 4) == 0 || std::memcmp(id, "DAOI", 4) == 0) {
      r = dao_track(body, size, id[3] == 'X', file_size, cue, &track, &mode);
      if (size >= k_dao_header)
        tracks += static_cast<int>((size - k_dao_header) / (id[3] == 'X' ? 42 : 30));
    } else if (std::memcmp(id, "ETN2", 4) == 0 || std::memcmp(id, "ETNF", 4) == 0) {
      r = tao_track(body, size, id[3] == '2', file_size, tracks, &track, &mode);
      tracks += static_cast<int>(size / (id[3] == '2' ? 32 : 20));
    }
    if (r < 0) {
      why->why = k_refused_damaged;
      return -1;
    }
    // Sessions follow each other in the chain: a later one's track wins, and
    // the one before it becomes an earlier session's. A later session whose
    // data track is not read hides the earlier ones, as on the disc.
    if (r != 0) {
      if (found && !last_not_read) {
        if (earlier.size() == k_max_track) {
          why->why = k_refused_damaged;
          return -1;
        }
        disc_track before = last.track;
        before.first = last.disc_lba;
        earlier.push_back(before);
      }
      if (r == 1) last = track;
      found = true;
      last_not_read = r == 2;
    }
    at += 8 + size;
  }
  if (!found) {
    why->why = k_refused_no_data_track;
    return -1;
  }
  if (last_not_read) {
    why->why = k_refused_mode;
    why->track = mode.track;
    why->mode = mode.mode;
    return -1;
  }
  *out = last;
  out->earlier = std::move(earlier);
  return 0;
}
