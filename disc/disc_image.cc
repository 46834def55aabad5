#include "disc/disc_image.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "disc/chd_image.h"
#include "disc/cue_files.h"
#include "disc/iso9660.h"
#include "disc/rip_open.h"
#include "disc/sector.h"
#include "disc/track_read.h"
#include "platform/image_file.h"

namespace {

// A root directory is read up to this many bytes, whatever it claims: room
// for tens of thousands of entries, and no allocation a damaged record sets.
constexpr uint64_t k_dir_cap = uint64_t{4} << 20;
// Descriptors looked at before the set is taken to have no terminator.
constexpr uint32_t k_vd_cap = 64;
// A lettered host's longest name, terminator included.
constexpr size_t k_name_cap = 260;

struct entry {
  std::string name;
  uint64_t size = 0;
  std::vector<iso_extent> extents;  // none for a directory
};

}  // namespace

struct disc_image {
  disc_source src;  // the image file, or the CHD image read in its place
  std::string file_path;  // the data file: the image itself, or the one a sheet names
                          // ("" when only the open handle reaches it)
  disc_track track;
  std::vector<disc_track> earlier;  // earlier sessions' data tracks, numbered from the disc's start
  // The file of each earlier track: nullptr for src, else one of others (a
  // sheet's track of an earlier session in a file of its own).
  std::vector<img_file*> earlier_file;
  std::vector<img_file*> others;  // open, closed with the image
  std::vector<entry> entries;
  bool listing_cut = false;  // the root could not be read to its end
};

namespace {

// A track and the source that holds it.
struct placed {
  const disc_track* track;
  disc_source src;
};

disc_source file_of(const disc_image* d, size_t k) {
  return k < d->earlier_file.size() && d->earlier_file[k] != nullptr
             ? disc_source{d->earlier_file[k], nullptr}
             : d->src;
}

// The track that holds sector lba: the data track, or, where its file system
// counts sectors from the disc's start, an earlier session's data track, whose
// files a later session may keep.
placed track_of(const disc_image* d, uint64_t lba) {
  uint64_t off;
  if (d->track.first == 0 || sector_offset(d->track, lba, source_size(d->src), &off) == 0)
    return {&d->track, d->src};
  for (size_t k = 0; k < d->earlier.size(); ++k) {
    const disc_source s = file_of(d, k);
    if (sector_offset(d->earlier[k], lba, source_size(s), &off) == 0) return {&d->earlier[k], s};
  }
  return {&d->track, d->src};
}

// What tells two sources apart: the open file, or the CHD image.
const void* source_id(const disc_source& s) {
  return s.chd != nullptr ? static_cast<const void*>(s.chd) : static_cast<const void*>(s.file);
}

void close_files(disc_image* d) {
  source_close(&d->src);
  for (img_file* f : d->others) img_close(f);
  d->others.clear();
}

// The user bytes a track holds in a file of file_size bytes.
uint64_t user_room(const disc_track& t, uint64_t file_size) {
  uint64_t sectors = file_size < t.start ? 0 : (file_size - t.start) / t.sector_size;
  if (sectors > t.count) sectors = t.count;
  return sectors * k_user_size;
}

bool read_sector(disc_image* d, uint64_t lba, uint8_t* out) {
  placed p = track_of(d, lba);
  return track_read(p.src, *p.track, lba, out, k_user_size) == 0;
}

// The track layout a file's first bytes show: raw sectors start with the sync
// pattern; a cooked image has a volume descriptor at sector 16, and so has one
// of Mode 2 sectors without sync and header, after that sector's subheader.
bool layout_by_content(img_file* f, disc_track* t) {
  uint8_t head[12];
  if (img_read(f, 0, head, sizeof head) != 0) return false;
  *t = disc_track{};
  if (sector_has_sync(head)) {
    // Raw sectors with subchannel data (as an .mdf may hold them): the next
    // sync pattern 2448 bytes on, not 2352.
    uint8_t next[12];
    bool sub = img_read(f, k_raw_sub_size, next, sizeof next) == 0 && sector_has_sync(next) &&
               !(img_read(f, k_raw_size, next, sizeof next) == 0 && sector_has_sync(next));
    t->sector_size = sub ? k_raw_sub_size : k_raw_size;
    return true;
  }
  uint8_t id[7];
  if (img_read(f, uint64_t{k_iso_first_vd} * k_cooked_size, id, sizeof id) == 0 &&
      std::memcmp(id + 1, "CD001", 5) == 0) {
    t->sector_size = k_cooked_size;
    return true;
  }
  if (img_read(f, uint64_t{k_iso_first_vd} * k_mode2_size + 8, id, sizeof id) == 0 &&
      std::memcmp(id + 1, "CD001", 5) == 0) {
    t->sector_size = k_mode2_size;
    return true;
  }
  return false;
}

// True when the directory at root begins with its own "." record, as every
// ISO 9660 directory does: the test that tells which numbering of sectors the
// file system uses.
bool root_is_there(disc_image* d, const iso_extent& root) {
  uint8_t sec[k_user_size];
  if (!read_sector(d, root.lba, sec)) return false;
  size_t pos = 0;
  iso_record r;
  return iso_next_record(sec, sizeof sec, &pos, &r) == 0 && iso_is_dot(r) &&
         r.extent.lba == root.lba;
}

bool same_name(const iso_record& a, const iso_record& b) {
  return a.name_len == b.name_len && std::memcmp(a.name, b.name, a.name_len) == 0;
}

// Lists the directory's bytes. A file of several extents has one record per
// extent, all but the last flagged, all with the same name.
void list(disc_image* d, const uint8_t* dir, size_t len, bool joliet) {
  size_t pos = 0;
  iso_record r, chain_first;
  entry pending;
  bool chaining = false;
  char name[k_name_cap];
  while (iso_next_record(dir, len, &pos, &r) == 0) {
    // "." and "..", and associated files (a resource fork beside its file of
    // the same name), which lettered hosts do not show.
    if (iso_is_dot(r) || (r.flags & k_iso_associated_flag) != 0) continue;
    if (chaining && !same_name(r, chain_first)) {
      d->entries.push_back(std::move(pending));
      pending = entry{};
      chaining = false;
    }
    if (!chaining) {
      // A name holding a separator of the host is listed too: it gets its
      // result line, and whoever opens it refuses it.
      if (iso_record_name(r, joliet, name, sizeof name) < 0) continue;
      pending.name = name;
      chain_first = r;
    }
    if ((r.flags & k_iso_dir_flag) == 0) {
      pending.extents.push_back(r.extent);
      pending.size += r.extent.size;
    }
    if ((r.flags & k_iso_more_flag) != 0 && (r.flags & k_iso_dir_flag) == 0) {
      chaining = true;
      continue;
    }
    d->entries.push_back(std::move(pending));
    pending = entry{};
    chaining = false;
  }
  if (chaining) d->entries.push_back(std::move(pending));
}

// Reads the root directory's sectors, up to the cap and as far as they can be
// read. False when not even its first sector can. A directory that stops
// short of what it claims (a sector that cannot be read, or more than the cap)
// is listed as far as it was read and marked cut: its other entries are never
// seen, and the run must say so.
bool read_root(disc_image* d, const iso_extent& root, bool joliet) {
  uint64_t want = root.size < k_dir_cap ? root.size : k_dir_cap;
  uint64_t sectors = want / k_user_size + (want % k_user_size != 0);
  if (sectors == 0) return false;
  std::vector<uint8_t> dir;
  uint8_t sec[k_user_size];
  bool cut = root.size > k_dir_cap;
  for (uint64_t s = 0; s < sectors; ++s) {
    if (!read_sector(d, uint64_t{root.lba} + s, sec)) {
      cut = true;
      break;
    }
    dir.insert(dir.end(), sec, sec + k_user_size);
  }
  if (dir.empty()) return false;
  size_t len = dir.size() < want ? dir.size() : static_cast<size_t>(want);
  list(d, dir.data(), len, joliet);
  d->listing_cut = cut;
  return true;
}

bool read_volume(disc_image* d, uint64_t first_candidate) {
  uint8_t vd[k_user_size];
  uint8_t pvd[k_user_size];
  uint8_t svd[k_user_size];
  bool have_pvd = false, have_joliet = false;
  for (uint32_t k = 0; k < k_vd_cap; ++k) {
    if (!read_sector(d, k_iso_first_vd + k, vd)) break;
    int type = iso_vd_type(vd);
    if (type < 0 || type == 255) break;
    if (type == 1 && !have_pvd && iso_vd_is_version1(vd)) {
      std::memcpy(pvd, vd, sizeof vd);
      have_pvd = true;
    } else if (type == 2 && !have_joliet && iso_vd_is_joliet(vd)) {
      std::memcpy(svd, vd, sizeof vd);
      have_joliet = true;
    }
  }
  iso_extent root;
  if (!have_pvd || iso_vd_root(pvd, &root) != 0) return false;

  // Volume descriptors always lie at the track's sector 16; the extents may
  // count sectors from the track's start or from the disc's.
  if (first_candidate != 0 && !root_is_there(d, root)) {
    disc_track from_disc = d->track;
    from_disc.first = first_candidate;
    std::swap(d->track, from_disc);
    if (!root_is_there(d, root)) std::swap(d->track, from_disc);
  }
  iso_extent joliet_root;
  if (have_joliet && iso_vd_root(svd, &joliet_root) == 0 && read_root(d, joliet_root, true))
    return true;
  return read_root(d, root, false);
}

}  // namespace

int disc_open(const char* path, disc_image** out, disc_refusal* why) {
  disc_refusal local;
  disc_refusal& r = why != nullptr ? *why : local;
  r = disc_refusal{};
  r.path = path;
  auto refuse = [&](const disc_refusal& reason) {
    std::string p = std::move(r.path);
    int drive = r.drive;
    r = reason;
    r.path = std::move(p);
    r.drive = drive;
    return -1;
  };
  img_file* f = img_open(path);
  if (f == nullptr) {
    r.why = k_refused_unreadable;
    return -1;
  }
  std::unique_ptr<disc_image> d(new (std::nothrow) disc_image);
  if (!d) {
    img_close(f);
    r.why = k_refused_unreadable;
    return -1;
  }
  uint64_t first_candidate = 0;
  img_file* data = nullptr;
  rip_track rip;
  disc_refusal found;  // the reason of the kind recognised first
  int kind = rip_open(f, path, &data, &d->file_path, &rip, &found);
  if (kind == 0) {
    if (data != f) img_close(f);
    d->src.file = data;
    d->track = rip.track;
    d->earlier = std::move(rip.earlier);
    first_candidate = rip.disc_lba;
  } else if (kind < 0) {
    img_close(f);
    return refuse(found);
  } else if (chd_is(f)) {
    found = disc_refusal{};
    if (chd_open(f, &d->src.chd, &rip, &found) != 0) return refuse(found);
    d->track = rip.track;
    d->earlier = std::move(rip.earlier);
    first_candidate = rip.disc_lba;
  } else if (layout_by_content(f, &d->track)) {
    d->src.file = f;
    d->file_path = path;
    found = disc_refusal{};
    found.kind = d->track.sector_size == k_cooked_size ? k_kind_iso : k_kind_raw;
  } else {
    disc_refusal sheet;
    d->src.file = cue_open_data(f, path, &d->track, &first_candidate, &d->file_path, &d->earlier,
                            &d->earlier_file, &sheet);
    for (img_file* e : d->earlier_file) {
      if (e != nullptr && std::find(d->others.begin(), d->others.end(), e) == d->others.end())
        d->others.push_back(e);
    }
    img_close(f);
    if (d->src.file == nullptr) {
      // A text that is no sheet at all says nothing over a kind recognised
      // before it.
      if (sheet.why != k_refused_not_image || found.why == k_refused_none) found = sheet;
      return refuse(found);
    }
    found = sheet;
  }
  if (!read_volume(d.get(), first_candidate)) {
    close_files(d.get());
    found.why = k_refused_no_volume;
    return refuse(found);
  }
  r.kind = found.kind;
  *out = d.release();
  return 0;
}

int disc_open_device(img_file* f, uint64_t session_lba, disc_image** out) {
  std::unique_ptr<disc_image> d(new (std::nothrow) disc_image);
  if (!d) {
    img_close(f);
    return -1;
  }
  // The device is read, never mapped: no path for disc_entry_span.
  d->src.file = f;
  const uint64_t sectors = img_size(f) / k_cooked_size;
  uint64_t first_candidate = 0;
  if (session_lba != 0 && session_lba < sectors) {
    // The last session as a track of its own, and the sessions before it as
    // one earlier track, whose sectors its file system may still name.
    d->track.start = session_lba * k_cooked_size;
    d->track.count = sectors - session_lba;
    disc_track before;
    before.count = session_lba;
    d->earlier.push_back(before);
    first_candidate = session_lba;
  }
  if (!read_volume(d.get(), first_candidate)) {
    source_close(&d->src);
    return -1;
  }
  *out = d.release();
  return 0;
}

void disc_close(disc_image* d) {
  if (d == nullptr) return;
  close_files(d);
  delete d;
}

size_t disc_count(const disc_image* d) { return d->entries.size(); }

const char* disc_entry_name(const disc_image* d, size_t i) { return d->entries[i].name.c_str(); }

uint64_t disc_entry_size(const disc_image* d, size_t i) { return d->entries[i].size; }

bool disc_listing_cut(const disc_image* d) { return d->listing_cut; }

bool disc_entry_span(const disc_image* d, size_t i, const char** path, uint64_t* offset) {
  const entry& e = d->entries[i];
  if (d->track.sector_size != k_cooked_size || e.extents.size() != 1 || d->file_path.empty())
    return false;
  // Only the extent's first sector is checked here; whoever maps the range
  // finds out whether the file holds all of it.
  if (sector_offset(d->track, e.extents[0].lba, source_size(d->src), offset) != 0) return false;
  *path = d->file_path.c_str();
  return true;
}

bool disc_entry_fits(const disc_image* d, size_t i) {
  const entry& e = d->entries[i];
  // The user bytes the tracks hold: at most 99 tracks of a file's size each,
  // a sum that cannot wrap.
  uint64_t room = user_room(d->track, source_size(d->src));
  uint64_t file_bytes = source_size(d->src);
  for (img_file* f : d->others) file_bytes += img_size(f);
  if (d->track.first != 0) {
    for (size_t k = 0; k < d->earlier.size(); ++k)
      room += user_room(d->earlier[k], source_size(file_of(d, k)));
  }
  // Tracks may be described over the same bytes of a file; together they
  // hold no more than the files do.
  if (room > file_bytes) room = file_bytes;
  if (e.size > room) return false;
  // Each extent lies whole in the track that holds its first sector, so that
  // no file's bytes are taken from the next track or from a descriptor
  // stored after the sectors; and no two extents share bytes of a file,
  // also where two tracks are described over the same bytes, so that no
  // entry claims more than the files hold.
  struct span {
    const void* file;  // the source (source_id)
    uint64_t begin, end;
  };
  std::vector<span> spans;
  spans.reserve(e.extents.size());
  for (const iso_extent& x : e.extents) {
    if (x.size == 0) continue;
    const placed p = track_of(d, x.lba);
    const disc_track& t = *p.track;
    const uint64_t sectors = (uint64_t{x.size} - 1) / k_user_size + 1;
    uint64_t off;
    if (sector_offset(t, x.lba, source_size(p.src), &off) != 0 ||
        !sector_in_track(t, x.lba + sectors - 1))
      return false;
    // Inside a track that a 64-bit offset reaches, so this cannot wrap.
    spans.push_back({source_id(p.src), off, off + sectors * t.sector_size});
  }
  std::sort(spans.begin(), spans.end(), [](const span& a, const span& b) {
    return a.file != b.file ? std::less<const void*>()(a.file, b.file) : a.begin < b.begin;
  });
  for (size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].file == spans[k - 1].file && spans[k].begin < spans[k - 1].end) return false;
  }
  return true;
}

int32_t disc_load(disc_image* d, size_t i, uint8_t* out, uint64_t size) {
  const entry& e = d->entries[i];
  if (size != e.size || !disc_entry_fits(d, i)) return -601;
  uint64_t done = 0;
  for (const iso_extent& x : e.extents) {
    const placed p = track_of(d, x.lba);
    if (track_read(p.src, *p.track, x.lba, out + done, x.size) != 0) return -601;
    done += x.size;
  }
  return 0;
}
