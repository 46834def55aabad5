/*
 * Turns a CHD's metadata chain into a media kind and a track list, in two passes. The first
 * follows the chain entry by entry, collecting each CD track's type, frames and gaps. The second
 * runs only for a CD and walks the tracks in order, since each one's place in the image and on the
 * disc is the sum of those before it. A DVD without track entries gets one track made from the
 * header's size instead. A failure can leave part of the list in *tracks, so it counts only after
 * a return of 0.
 */
#include "disc/chd_tracks.h"

#include <cstring>

#include "disc/chd_map.h"
#include "platform/byte_order.h"
#include "platform/image_file.h"

namespace {

// Ends a chain whose next offsets lead back to an earlier entry.
constexpr uint32_t k_chain_cap = 4096;
constexpr uint32_t k_text_cap = 1024;
constexpr int k_track_cap = 99;
// Longer than any track type ("MODE2_FORM_MIX"): a refusal may show it.
constexpr size_t k_type_cap = 32;

// Puts the first character in the top byte, as be32_at reads it from the file: "DVD " is
// 0x44564420.
uint32_t tag(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The value after "KEY:" in a track's text, up to the next space; "" when
// the key is not there.
std::string field(const std::string& text, const char* key) {
  const std::string k = std::string(key) + ":";
  size_t at = 0;
  // A match counts only at the start or after a space: a search for "TYPE:" must pass over the one
  // inside "SUBTYPE:" or "PGTYPE:".
  while ((at = text.find(k, at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == ' ') break;
    at += k.size();
  }
  if (at == std::string::npos) return "";
  size_t begin = at + k.size();
  size_t end = text.find(' ', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool number(const std::string& s, uint64_t* v) {
  // A missing key arrives here as "" and fails. Nine digits at most keep the later 64-bit sums of
  // frames and gaps far from overflow.
  if (s.empty() || s.size() > 9) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *v = n;
  return true;
}

// One track of CHT2 or CHTR text.
bool parse_text(const std::string& text, bool gaps, chd_track* t, uint64_t* pregap,
                uint64_t* postgap) {
  uint64_t n = 0, frames = 0;
  if (!number(field(text, "TRACK"), &n) || n == 0 || n > k_track_cap) return false;
  if (!number(field(text, "FRAMES"), &frames)) return false;
  t->number = static_cast<int>(n);
  t->type = field(text, "TYPE");
  if (t->type.empty() || t->type.size() > k_type_cap) return false;
  t->frames = frames;
  *pregap = *postgap = 0;
  if (gaps) {
    if (!number(field(text, "PREGAP"), pregap) || !number(field(text, "POSTGAP"), postgap))
      return false;
    const std::string pg = field(text, "PGTYPE");
    if (!pg.empty() && pg[0] == 'V') {
      // The stored pregap is counted in frames, so a larger one would make the later t.frames -
      // t.stored_pregap wrap.
      if (*pregap > frames) return false;
      t->stored_pregap = *pregap;
    }
  }
  return true;
}

// The "" for an unknown number makes the caller refuse the image, whereas an unknown type in text
// is kept by name.
const char* binary_type(uint32_t v) {
  static const char* const names[] = {"MODE1",       "MODE1_RAW",      "MODE2",     "MODE2_FORM1",
                                      "MODE2_FORM2", "MODE2_FORM_MIX", "MODE2_RAW", "AUDIO"};
  return v < 8 ? names[v] : "";
}

}  // namespace

// A result of 0, as for AUDIO, does not fail the read: the track stays listed with data_size 0.
uint32_t chd_track_data_size(const std::string& type) {
  if (type == "MODE1" || type == "MODE2_FORM1") return 2048;
  if (type == "MODE1_RAW" || type == "MODE2_RAW") return 2352;
  if (type == "MODE2" || type == "MODE2_FORM_MIX") return 2336;
  return 0;
}

int chd_read_tracks(img_file* f, const chd_header& h, int* media, std::vector<chd_track>* tracks) {
  tracks->clear();
  *media = k_chd_unknown;
  struct gaps {
    uint64_t pregap, postgap;
  };
  // Runs parallel to *tracks: each CD track pushed there needs its entry here, as the second pass
  // indexes both by i.
  std::vector<gaps> gap;
  uint64_t at = h.meta_offset;
  // With a meta_offset of 0 the loop never runs, and the result is 0 with k_chd_unknown and no
  // tracks.
  for (uint32_t k = 0; at != 0; ++k) {
    if (k == k_chain_cap) return -1;
    uint8_t e[16];
    if (img_read(f, at, e, sizeof e) != 0) return -1;
    const uint32_t t = be32_at(e);
    const uint32_t length = be32_at(e + 4) & 0xFFFFFF;
    const uint64_t next = be64_at(e + 8);
    const uint64_t data = at + 16;
    if (t == tag("CHT2") || t == tag("CHTR")) {
      if (length > k_text_cap) return -1;
      std::string text(length, '\0');
      if (img_read(f, data, text.data(), length) != 0) return -1;
      // Left in, the NUL would belong to the last value and number() would refuse it.
      text = text.c_str();  // the writer ends it with a NUL
      chd_track tr;
      uint64_t pre = 0, post = 0;
      if (!parse_text(text, t == tag("CHT2"), &tr, &pre, &post)) return -1;
      *media = k_chd_cd;
      tracks->push_back(tr);
      gap.push_back({pre, post});
    } else if (t == tag("CHCD")) {
      uint8_t n4[4];
      if (length < 4 || img_read(f, data, n4, 4) != 0) return -1;
      const uint32_t n = be32_at(n4);
      // Bounding n first keeps n * 24 from overflowing and within b.
      if (n == 0 || n > k_track_cap || length < 4 + n * 24) return -1;
      uint8_t b[k_track_cap * 24];
      if (img_read(f, data + 4, b, n * 24) != 0) return -1;
      for (uint32_t i = 0; i < n; ++i) {
        chd_track tr;
        tr.number = static_cast<int>(i + 1);
        tr.type = binary_type(be32_at(b + i * 24));
        tr.frames = be32_at(b + i * 24 + 16);
        if (tr.type.empty()) return -1;
        tracks->push_back(tr);
        gap.push_back({0, 0});
      }
      *media = k_chd_cd;
    } else if (t == tag("DVD ")) {
      *media = k_chd_dvd;
    } else if (t == tag("CHGT") || t == tag("CHGD")) {
      *media = k_chd_gdrom;
      return 0;
    } else if (t == tag("GDDD")) {
      *media = k_chd_hard_disk;
      return 0;
    } else if (t == tag("AVAV") || t == tag("AVLD")) {
      *media = k_chd_laserdisc;
      return 0;
    }
    at = next;
  }
  if (*media == k_chd_dvd && tracks->empty()) {
    if (h.unit_bytes != 2048) return -1;
    chd_track tr;
    tr.number = 1;
    tr.type = "MODE1";
    tr.data_size = 2048;
    tr.data = true;
    tr.frames = h.logical_bytes / 2048;
    tracks->push_back(tr);
    return 0;
  }
  if (*media != k_chd_cd) return 0;
  // Where each track lies: in the image, one after the other each padded to
  // 4 frames; on the disc, its gaps not stored between them.
  if (h.unit_bytes != 2448) return -1;
  const uint64_t image_frames = h.logical_bytes / h.unit_bytes;
  uint64_t frame = 0, lba = 0;
  for (size_t i = 0; i < tracks->size(); ++i) {
    chd_track& t = (*tracks)[i];
    if (t.number != static_cast<int>(i + 1)) return -1;
    t.data = t.type != "AUDIO";
    t.data_size = chd_track_data_size(t.type);
    // Cannot wrap: stored_pregap is either 0 or the whole pregap.
    const uint64_t pre_not_stored = gap[i].pregap - t.stored_pregap;
    t.image_frame = frame;
    // The check at the loop's end keeps frame within image_frames for each later track, so this
    // subtraction cannot wrap.
    if (t.frames > image_frames - frame) return -1;
    lba += pre_not_stored + t.stored_pregap;
    t.disc_lba = lba;
    // With lba 1000 before a track of 1202 frames, 150 of them stored pregap, and no postgap,
    // disc_lba is 1150 and lba ends at 2202, while frame grows by 1204.
    lba += t.frames - t.stored_pregap + gap[i].postgap;
    frame += (t.frames + 3) / 4 * 4;
    // The last track is exempt, so an image may end without its padding.
    if (frame > image_frames && i + 1 < tracks->size()) return -1;
  }
  return 0;
}
