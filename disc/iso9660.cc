/*
 * Picks descriptors, directory records and names out of buffers that the caller has filled. Only
 * iso_vd_type tests the signature, so it comes before the other descriptor checks; iso_vd_root
 * then gives the extent whose bytes iso_next_record walks. A record's name points into those
 * bytes, which must outlive it.
 */
#include "disc/iso9660.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/joliet_name.h"

namespace {

constexpr size_t k_record_fixed = 33;  // the bytes before the name

}  // namespace

int iso_vd_type(const uint8_t* vd) {
  if (std::memcmp(vd + 1, "CD001", 5) != 0) return -1;
  return vd[0];
}

bool iso_vd_is_version1(const uint8_t* vd) { return vd[6] == 1; }

int iso_vd_root(const uint8_t* vd, iso_extent* root) {
  if (le16_at(vd + 128) != k_iso_sector) return -1;
  const uint8_t* r = vd + 156;
  if (r[0] < 34 || r[32] != 1) return -1;
  root->lba = le32_at(r + 2);
  root->size = le32_at(r + 10);
  return 0;
}

bool iso_vd_is_joliet(const uint8_t* vd) {
  if (vd[0] != 2 || vd[6] != 1) return false;
  const uint8_t* esc = vd + 88;
  return esc[0] == '%' && esc[1] == '/' && (esc[2] == '@' || esc[2] == 'C' || esc[2] == 'E');
}

int iso_next_record(const uint8_t* dir, size_t len, size_t* pos, iso_record* out) {
  while (*pos < len) {
    size_t at = *pos;
    size_t sector_end = (at / k_iso_sector + 1) * k_iso_sector;
    size_t rec = dir[at];
    // A length of 40 leaves 7 bytes for the name, so a name length of 8 is too short. The test on
    // len keeps the read of byte 32 inside the buffer.
    bool too_short = rec < k_record_fixed + 1 ||
                     (len - at > k_record_fixed && dir[at + 32] > rec - k_record_fixed);
    if (rec == 0 || too_short) {
      *pos = sector_end;
      continue;
    }
    if (rec > len - at) return 1;
    if (rec > sector_end - at) {
      *pos = sector_end;
      continue;
    }
    const uint8_t* p = dir + at;
    out->extent.lba = le32_at(p + 2);
    out->extent.size = le32_at(p + 10);
    out->flags = p[25];
    out->name_len = p[32];
    out->name = p + k_record_fixed;
    *pos = at + rec;
    return 0;
  }
  return 1;
}

bool iso_is_dot(const iso_record& r) { return r.name_len == 1 && r.name[0] <= 1; }

int iso_record_name(const iso_record& r, bool joliet, char* out, size_t cap) {
  int n;
  if (joliet) {
    n = joliet_to_host(r.name, r.name_len / 2, out, cap);
  } else {
    char raw[256];  // name_len is one byte
    for (size_t i = 0; i < r.name_len; ++i)
      raw[i] = r.name[i] == 0 ? '?' : static_cast<char>(r.name[i]);
    n = primary_to_host(raw, r.name_len, out, cap);
  }
  if (n <= 0) return -1;
  // The version: ";" and digits to the end.
  int semi = n - 1;
  while (semi >= 0 && out[semi] >= '0' && out[semi] <= '9') --semi;
  // "FILE.;1" is cut at the semicolon to "FILE.", then loses its dot. A semicolon without digits
  // stays, and ";1" alone becomes empty and gives -1.
  if (semi >= 0 && semi < n - 1 && out[semi] == ';') n = semi;
  if (n > 1 && out[n - 1] == '.') --n;
  out[n] = '\0';
  return n > 0 ? n : -1;
}
