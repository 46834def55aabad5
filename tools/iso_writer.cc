/*
 * Builds an ISO 9660 image in memory, with one root directory and optionally a second, Joliet one
 * over the same file data. iso_image plans the directories twice: once with zero addresses to
 * learn their sizes, then with real ones after every sector has been assigned. Positions inside
 * the image count from its own start, while addresses stored in it have first_lba added; the two
 * must not be mixed.
 */
#include "tools/iso_writer.h"

#include <cstring>

namespace {

constexpr uint32_t S = 2048;

void put_le16(bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Little-endian first, then big-endian: 2048 becomes 00 08 08 00.
void put_both16(bytes& b, size_t at, uint16_t v) {
  put_le16(b, at, v);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

void put_le32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// UTF-8 to UCS-2 big-endian (the test names are in the basic plane).
bytes ucs2(const std::string& s) {
  bytes out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c = static_cast<uint8_t>(s[i]);
    // The lead byte gives the length, and the input must be whole, valid UTF-8, as the following
    // bytes are read unchecked. E3 82 BD takes three bytes and gives 0x30BD.
    size_t k = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (k == 2) c = (c & 0x1F) << 6 | (s[i + 1] & 0x3F);
    if (k == 3) c = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
    i += k;
  }
  return out;
}

bytes record(uint32_t lba, uint32_t size, uint8_t flags, const bytes& name) {
  // Records have an even length: the 10 bytes of LAST.SND;1 make 43, padded to 44. The length is
  // stored in one byte, so a name can have at most 221 bytes.
  size_t len = 33 + name.size();
  len += len % 2;
  bytes r(len, 0);
  r[0] = static_cast<uint8_t>(len);
  iso_put_both32(r, 2, lba);
  iso_put_both32(r, 10, size);
  r[18] = 126;  // recording date: 2026-01-01
  r[19] = 1;
  r[20] = 1;
  r[25] = flags;
  put_both16(r, 28, 1);
  r[32] = static_cast<uint8_t>(name.size());
  std::memcpy(r.data() + 33, name.data(), name.size());
  return r;
}

struct planned {
  bytes rec;
  bool new_sector;
  size_t file;  // index, or SIZE_MAX for "." and ".."
};

// Lays records into sectors, none crossing one; returns the directory's bytes
// and each record's offset in them.
bytes pack(const std::vector<planned>& recs, std::vector<size_t>* at) {
  bytes dir;
  for (const planned& p : recs) {
    size_t used = dir.size() % S;
    // With 2010 bytes used, a 46-byte record would end at 2056, so 38 zeros are added and it
    // starts the next sector. At a sector's start no padding is added, even for new_sector.
    if ((p.new_sector && used != 0) || (used != 0 && used + p.rec.size() > S))
      dir.resize(dir.size() + (S - used), 0);
    // Offsets are appended to what the vector holds, so a caller must pass it empty for them to
    // line up with recs.
    at->push_back(dir.size());
    dir.insert(dir.end(), p.rec.begin(), p.rec.end());
  }
  // Whole sectors let the caller divide the size by S without a remainder.
  if (dir.size() % S != 0) dir.resize(dir.size() + (S - dir.size() % S), 0);
  return dir;
}

// Fills in one volume descriptor and relies on the sector being zero beforehand, since unused
// fields are not written. root_rec is the directory's own "." record, whose one-byte name makes it
// exactly the 34 bytes copied.
void descriptor(bytes& img, uint32_t sector, uint8_t type, uint32_t volume_sectors,
                const bytes& root_rec, uint32_t path_table_lba, bool joliet) {
  size_t at = size_t{sector} * S;
  img[at] = type;
  std::memcpy(img.data() + at + 1, "CD001", 5);
  img[at + 6] = 1;
  std::memset(img.data() + at + 8, ' ', 32);   // system identifier
  std::memset(img.data() + at + 40, ' ', 32);  // volume identifier
  std::memcpy(img.data() + at + 40, "VOICES", 6);
  iso_put_both32(img, at + 80, volume_sectors);
  // This escape sequence marks the names of the volume as UCS-2, which is how a reader tells a
  // Joliet descriptor.
  if (joliet) std::memcpy(img.data() + at + 88, "%/E", 3);
  put_both16(img, at + 120, 1);
  put_both16(img, at + 124, 1);
  put_both16(img, at + 128, S);
  // The table has one entry, the root: 8 fixed bytes, a one-byte name and a padding byte.
  iso_put_both32(img, at + 132, 10);  // path table size
  put_le32(img, at + 140, path_table_lba);
  for (int i = 0; i < 4; ++i)
    img[at + 148 + i] = static_cast<uint8_t>((path_table_lba + 1) >> (24 - 8 * i));
  std::memcpy(img.data() + at + 156, root_rec.data(), 34);
  std::memset(img.data() + at + 190, ' ', 623);  // identifiers
  img[at + 881] = 1;                             // file structure version
}

// Writes the little-endian table at lba and the big-endian one in the next sector, where
// descriptor() points. lba is a position in the image, but root is an address on the disc. The
// root's parent is entry 1, itself.
void path_tables(bytes& img, uint32_t lba, uint32_t root) {
  size_t l = size_t{lba} * S, m = l + S;
  img[l] = 1;
  put_le32(img, l + 2, root);
  put_le16(img, l + 6, 1);
  img[m] = 1;
  for (int i = 0; i < 4; ++i) img[m + 2 + i] = static_cast<uint8_t>(root >> (24 - 8 * i));
  img[m + 7] = 1;
}

}  // namespace

void iso_put_both32(bytes& b, size_t at, uint32_t v) {
  put_le32(b, at, v);
  for (int i = 0; i < 4; ++i) b[at + 4 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

iso_layout iso_image(const std::vector<iso_file>& files, bool joliet, uint32_t first_lba,
                     bool enhanced) {
  // Sectors: 16 primary, the enhanced and the Joliet ones (when asked), then
  // the terminator, two path tables each, the roots, then the files' data.
  const uint32_t joliet_vd = enhanced ? 18 : 17;
  // With Joliet and no enhanced descriptor, the terminator is at 18, the path tables at 19 and 21
  // and the primary root at 23. If each root fills one sector, the Joliet root is at 24 and the
  // data starts at 25.
  uint32_t next = 17 + (enhanced ? 1 : 0) + (joliet ? 1 : 0);
  uint32_t terminator = next++;
  uint32_t pt_primary = next;
  next += 2;
  uint32_t pt_joliet = joliet ? next : 0;
  if (joliet) next += 2;

  // Directory sizes do not depend on where things lie, so plan the records
  // with placeholder numbers first.
  auto plan = [&](bool j, uint32_t self, uint32_t self_size, const std::vector<uint32_t>& lbas) {
    std::vector<planned> recs;
    // The names of "." and ".." are the single bytes 0 and 1. Both point at this directory, since
    // a root is its own parent.
    recs.push_back({record(self, self_size, 2, {0}), false, SIZE_MAX});
    recs.push_back({record(self, self_size, 2, {1}), false, SIZE_MAX});
    for (size_t i = 0; i < files.size(); ++i) {
      const iso_file& f = files[i];
      bytes name;
      if (j) {
        name = ucs2((f.joliet_name.empty() ? f.name : f.joliet_name) + ((f.flags & 2) ? "" : ";1"));
      } else {
        std::string n = f.name + ((f.flags & 2) ? "" : ";1");
        name.assign(n.begin(), n.end());
      }
      std::vector<uint32_t> parts = f.extents;
      if (parts.empty()) parts.push_back((f.flags & 2) ? S : static_cast<uint32_t>(f.data.size()));
      uint32_t lba = lbas.empty() ? 0 : lbas[i];
      for (size_t k = 0; k < parts.size(); ++k) {
        // 0x80 says that another extent of the same file follows, so the last one goes without it.
        uint8_t flags = f.flags | (k + 1 < parts.size() ? 0x80 : 0);
        recs.push_back({record(lba, parts[k], flags, name), k == 0 && f.new_sector, i});
        // Extents of 4096 and 100 bytes from sector 25 start at 25 and 27. The data is copied as
        // one run, so this holds only if each extent but the last fills whole sectors.
        lba += (parts[k] + S - 1) / S;
      }
    }
    return recs;
  };
  std::vector<size_t> at;
  uint32_t root_size = static_cast<uint32_t>(pack(plan(false, 0, 0, {}), &at).size());
  // Only the sizes matter in this pass; the offsets are dropped.
  at.clear();
  uint32_t jroot_size = joliet ? static_cast<uint32_t>(pack(plan(true, 0, 0, {}), &at).size()) : 0;
  uint32_t root = next;
  next += root_size / S;
  uint32_t jroot = joliet ? next : 0;
  next += jroot_size / S;
  std::vector<uint32_t> lbas;
  for (const iso_file& f : files) {
    lbas.push_back(next + first_lba);
    uint32_t size = (f.flags & 2) ? S : static_cast<uint32_t>(f.data.size());
    // An empty file takes no sector and shares its address with whatever comes next, while a
    // directory gets one sector that stays zero.
    next += (size + S - 1) / S;
  }

  iso_layout out;
  out.image.assign(size_t{next} * S, 0);
  bytes& img = out.image;
  std::vector<size_t> rec_at;
  std::vector<planned> prim = plan(false, root + first_lba, root_size, lbas);
  bytes pdir = pack(prim, &rec_at);
  std::memcpy(img.data() + size_t{root} * S, pdir.data(), pdir.size());
  out.record_at.assign(files.size(), 0);
  // Going backwards, the first record of a multi-extent file is stored last and so is the one that
  // remains.
  for (size_t k = prim.size(); k-- > 0;) {
    if (prim[k].file != SIZE_MAX) out.record_at[prim[k].file] = size_t{root} * S + rec_at[k];
  }
  descriptor(img, 16, 1, next, prim[0].rec, pt_primary + first_lba, false);
  path_tables(img, pt_primary, root + first_lba);
  if (enhanced) {
    descriptor(img, 17, 2, next, prim[0].rec, pt_primary + first_lba, false);
    // Both version bytes are set after descriptor(), which writes 1 in each.
    img[size_t{17} * S + 6] = 2;
    img[size_t{17} * S + 881] = 2;
  }
  if (joliet) {
    std::vector<size_t> jat;
    // The same lbas go into these records, so both directories lead to one copy of the data.
    std::vector<planned> jrecs = plan(true, jroot + first_lba, jroot_size, lbas);
    bytes jdir = pack(jrecs, &jat);
    std::memcpy(img.data() + size_t{jroot} * S, jdir.data(), jdir.size());
    descriptor(img, joliet_vd, 2, next, jrecs[0].rec, pt_joliet + first_lba, true);
    path_tables(img, pt_joliet, jroot + first_lba);
  }
  img[size_t{terminator} * S] = 255;
  std::memcpy(img.data() + size_t{terminator} * S + 1, "CD001", 5);
  img[size_t{terminator} * S + 6] = 1;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].flags & 2) continue;
    // Takes first_lba off again to get from the address on the disc to the place in the image.
    std::memcpy(img.data() + size_t{lbas[i] - first_lba} * S, files[i].data.data(),
                files[i].data.size());
  }
  out.root_lba = root + first_lba;
  out.root_size = root_size;
  out.joliet_root_lba = joliet ? jroot + first_lba : 0;
  out.data_lba = lbas;
  return out;
}
