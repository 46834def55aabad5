#include "disc/rip_open.h"

#include <cstring>
#include <vector>

#include "disc/alcohol.h"
#include "disc/clone_cd.h"
#include "disc/iso9660.h"
#include "disc/nero.h"
#include "disc/track_read.h"
#include "platform/ascii.h"
#include "platform/image_file.h"
#include "platform/new_file.h"

namespace {

// A descriptor or a chain of chunks longer than this is none a rip tool
// writes: a CD has at most 99 tracks.
constexpr uint64_t k_descriptor_cap = uint64_t{1} << 20;

bool read_all(img_file* f, uint64_t at, uint64_t n, std::vector<uint8_t>* out) {
  if (n > k_descriptor_cap) return false;
  out->assign(static_cast<size_t>(n), 0);
  return img_read(f, at, out->data(), out->size()) == 0;
}

// Opens the regular file name beside path, looked up as a cue sheet's names
// are (ASCII case ignored where the host tells it apart); *opened receives its
// path. nullptr when there is none.
img_file* open_beside(const std::string& path, const std::string& name, std::string* opened) {
  img_folder* folder = img_folder_begin(path.substr(0, new_file_leaf_at(path.c_str())));
  if (folder == nullptr) return nullptr;
  img_file* f = img_folder_open(folder, {name}, opened);
  img_folder_end(folder);
  return f;
}

// True when something that is no regular file lies under name beside path.
bool beside_but_no_file(const std::string& path, const std::string& name) {
  img_folder* folder = img_folder_begin(path.substr(0, new_file_leaf_at(path.c_str())));
  if (folder == nullptr) return false;
  bool has = img_folder_has_other(folder, {name});
  img_folder_end(folder);
  return has;
}

// The last part of path without its ending (".ccd"), and that ending.
std::string stem(const std::string& path) {
  std::string leaf = path.substr(new_file_leaf_at(path.c_str()));
  size_t dot = leaf.rfind('.');
  return dot == std::string::npos ? leaf : leaf.substr(0, dot);
}

bool ends_with(const std::string& path, const char* ending) {
  size_t n = std::strlen(ending);
  return path.size() > n && ascii_equal(path.c_str() + path.size() - n, ending);
}

// A descriptor's data track, in each layout its data file may have (one but
// for CloneCD), and the data file's name. 1 when b is no descriptor; -1 with
// *why when it cannot be read.
int parse_descriptor(const std::vector<uint8_t>& b, uint64_t data_size,
                     std::vector<rip_track>* layouts, std::string* data_name,
                     const std::string& path, disc_refusal* why) {
  if (mds_is_descriptor(b.data(), b.size())) {
    why->kind = k_kind_alcohol;
    layouts->assign(1, rip_track{});
    if (mds_parse(b.data(), b.size(), &(*layouts)[0], data_name, why) != 0) return -1;
    if (data_name->empty()) *data_name = stem(path) + ".mdf";
    return 0;
  }
  const char* text = reinterpret_cast<const char*>(b.data());
  if (ccd_is_descriptor(text, b.size())) {
    why->kind = k_kind_clone_cd;
    layouts->assign(k_ccd_layouts, rip_track{});
    if (ccd_parse(text, b.size(), data_size, layouts->data(), why) != 0) return -1;
    *data_name = stem(path) + ".img";
    return 0;
  }
  return 1;
}

// True when the track of layout l lies whole in the data file, as far as
// its descriptor bounds it.
bool fits(img_file* data, const rip_track& l) {
  const disc_track& t = l.track;
  const uint64_t size = img_size(data);
  if (t.start > size) return false;
  if (t.count == UINT64_MAX) return true;
  return t.count <= (size - t.start) / t.sector_size;
}

// The layout the data file proves: where every layout puts the data track in
// the same place, that one; else the first whose data track holds a volume
// descriptor at its sector 16, where every ISO 9660 file system has its
// first, and lies whole in the file. A volume found at sector 16 alone may be
// an image kept as a file of a later session; a track that runs past the
// file's end is not where the rip put it. Where no layout is proven, a track
// that reads nothing, so that the volume is found missing rather than read
// from sectors of the wrong place.
rip_track layout_in(img_file* data, const std::vector<rip_track>& layouts) {
  const rip_track* one = nullptr;
  bool same = true;
  for (const rip_track& l : layouts) {
    if (l.track.sector_size == 0) continue;
    if (one == nullptr) one = &l;
    same &= l.track.start == one->track.start;
  }
  if (one == nullptr) return rip_track{};
  if (same) return *one;
  for (const rip_track& l : layouts) {
    uint8_t vd[k_user_size];
    if (l.track.sector_size != 0 && fits(data, l) &&
        track_read(disc_source{data, nullptr}, l.track, k_iso_first_vd, vd, sizeof vd) == 0 &&
        std::memcmp(vd + 1, "CD001", 5) == 0)
      return l;
  }
  rip_track none;
  none.track.sector_size = 0;
  return none;
}

// -1 with *why when the reason ends the search: the rip is what it says, and
// no other kind may answer for it. Otherwise the kind's signature may have
// matched by chance, and the other kinds are tried.
bool ends_search(const disc_refusal& why) {
  return why.why == k_refused_mode || why.why == k_refused_data_missing ||
         why.why == k_refused_data_not_file;
}

int open_nero(img_file* f, const std::string& path, img_file** data, std::string* data_path,
              rip_track* out, disc_refusal* why) {
  uint64_t size = img_size(f);
  uint8_t tail[k_nrg_footer_size];
  size_t n = size < sizeof tail ? static_cast<size_t>(size) : sizeof tail;
  uint64_t chain_at, chain_end;
  bool v2;
  if (n == 0 || img_read(f, size - n, tail, n) != 0 ||
      !nrg_footer(tail, n, size, &chain_at, &chain_end, &v2))
    return 1;
  why->kind = k_kind_nero;
  std::vector<uint8_t> chain;
  if (!read_all(f, chain_at, chain_end - chain_at, &chain)) {
    // Longer than any chain a rip tool writes: the footer matched by chance.
    why->why = k_refused_not_image;
    return -1;
  }
  if (nrg_parse(chain.data(), chain.size(), chain_at, out, why) != 0) return -1;
  *data = f;
  *data_path = path;
  return 0;
}

}  // namespace

int rip_open(img_file* f, const std::string& path, img_file** data, std::string* data_path,
             rip_track* out, disc_refusal* why) {
  // The first kind recognised gives the reason, should no other kind read
  // the file either.
  disc_refusal first;
  auto fell_through = [&](const disc_refusal& r) {
    if (first.why == k_refused_none) first = r;
  };
  auto refuse = [&](const disc_refusal& r) {
    *why = r;
    return -1;
  };
  disc_refusal r;
  if (int k = open_nero(f, path, data, data_path, out, &r); k == 0) {
    why->kind = r.kind;
    return 0;
  } else if (k < 0) {
    // A chain of Nero chunks is no chance match; anything else may be.
    if (ends_search(r) || r.why == k_refused_damaged) return refuse(r);
    if (r.why == k_refused_not_image) r.why = k_refused_damaged;
    fell_through(r);
  }

  uint64_t size = img_size(f);
  uint8_t head[k_mds_header_size];
  size_t n = size < sizeof head ? static_cast<size_t>(size) : sizeof head;
  if (n != 0 && img_read(f, 0, head, n) == 0 &&
      (mds_is_descriptor(head, n) || ccd_is_descriptor(reinterpret_cast<char*>(head), n))) {
    std::vector<uint8_t> b;
    std::string name;
    std::vector<rip_track> layouts;
    r = disc_refusal{};
    r.kind = mds_is_descriptor(head, n) ? k_kind_alcohol : k_kind_clone_cd;
    r.why = k_refused_damaged;
    if (read_all(f, 0, size, &b) &&
        parse_descriptor(b, UINT64_MAX, &layouts, &name, path, &r) == 0) {
      *data = open_beside(path, name, data_path);
      // Images are renamed as pairs, while the name inside stays: the data
      // file of the descriptor's own name is the next place to look.
      if (*data == nullptr && r.kind == k_kind_alcohol)
        *data = open_beside(path, stem(path) + ".mdf", data_path);
      if (*data == nullptr) {
        r.why = beside_but_no_file(path, name) ? k_refused_data_not_file : k_refused_data_missing;
        r.file = name;
        r.folder = path.substr(0, new_file_leaf_at(path.c_str()));
        if (r.folder.empty()) r.folder = std::string(".") + img_separator();
        return refuse(r);
      }
      // The layouts again, now that the data file's size may prove one.
      if (r.kind == k_kind_clone_cd &&
          parse_descriptor(b, img_size(*data), &layouts, &name, path, &r) != 0) {
        img_close(*data);
        *data = nullptr;
        return refuse(r);
      }
      *out = layout_in(*data, layouts);
      why->kind = r.kind;
      return 0;
    }
    if (ends_search(r)) return refuse(r);
    fell_through(r);
  }

  // A data file named itself: its descriptor, when one lies beside it, tells
  // the sessions and the sector size that its bytes alone may not; one that
  // cannot be read refuses the file, as naming it would.
  const char* descriptor = ends_with(path, ".img")   ? ".ccd"
                           : ends_with(path, ".mdf") ? ".mds"
                                                     : nullptr;
  if (descriptor != nullptr) {
    std::string descriptor_path;
    img_file* d = open_beside(path, stem(path) + descriptor, &descriptor_path);
    if (d != nullptr) {
      std::vector<uint8_t> b;
      std::string name;
      std::vector<rip_track> layouts;
      r = disc_refusal{};
      r.kind = descriptor[1] == 'c' ? k_kind_clone_cd : k_kind_alcohol;
      r.why = k_refused_damaged;
      int k = read_all(d, 0, img_size(d), &b)
                  ? parse_descriptor(b, img_size(f), &layouts, &name, path, &r)
                  : -1;
      img_close(d);
      if (k != 0) {
        // Not the kind its name says, or damaged: either way no answer from
        // the data file's bytes alone, which may hold an older session.
        if (r.why == k_refused_damaged || r.why == k_refused_none) {
          r.why = k_refused_damaged;
          r.file = descriptor_path.empty() ? stem(path) + descriptor : descriptor_path;
        }
        return refuse(r);
      }
      *out = layout_in(f, layouts);
      *data = f;
      *data_path = path;
      why->kind = r.kind;
      return 0;
    }
  }
  *why = first;
  return 1;
}
