// A drive's root: the folder the host lists, or the root directory of a disc
// image, behind one search.
#include "drive/drive_search.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "disc/disc_image.h"
#include "platform/ascii.h"
#include "platform/block_device.h"
#include "platform/console.h"
#include "platform/drive_map.h"
#include "platform/image_file.h"

struct drv_search {
  fld_search* folder = nullptr;
  disc_image* image = nullptr;
  size_t at = 0;       // the image entry delivered last
  std::string listed;  // the image's path
  std::string root;    // what file names are appended to
};

namespace {

// The next matching image entry from index from: 0 with it, 1 at the end, -1
// at the end of a root directory that broke off.
int deliver(drv_search* s, size_t from, drv_entry* out) {
  for (size_t i = from; i < disc_count(s->image); ++i) {
    const char* name = disc_entry_name(s->image, i);
    if (!drv_take_name(name, std::strlen(name), out)) continue;
    out->size = disc_entry_size(s->image, i);
    s->at = i;
    return 0;
  }
  return disc_listing_cut(s->image) ? -1 : 1;
}

// The reason a device was not read, as the value every refusal is.
void refuse_device(const blk_refusal& b, const std::string& path, disc_refusal* why) {
  *why = disc_refusal{};
  why->path = path;
  why->kind = k_kind_device;
  switch (b.why) {
    case k_blk_no_disc:
    case k_blk_tray_open:
      why->why = k_refused_no_disc;
      break;
    case k_blk_not_ready:
      why->why = k_refused_not_ready;
      break;
    case k_blk_audio_cd:
      why->why = k_refused_audio_cd;
      break;
    case k_blk_permission:
      why->why = k_refused_permission;
      why->folder = blk_reading_group(path.c_str());
      break;
    case k_blk_char_device:
    case k_blk_fifo:
    case k_blk_socket:
      why->why = k_refused_device_kind;
      why->kind = b.why == k_blk_char_device ? k_kind_char_device
                  : b.why == k_blk_fifo      ? k_kind_fifo
                                             : k_kind_socket;
      break;
    case k_blk_unsupported:
      why->why = k_refused_device_kind;
      break;
    default:
      why->why = k_refused_device_error;
      why->error = std::strerror(b.error);
      break;
  }
}

// Opens the disc image or the block device that the mapping names: 0 with it
// in *out, -1 with the reason in *why when it is neither or cannot be read.
int open_mapped(const std::string& mapped, disc_image** out, disc_refusal* why) {
  img_file* device = nullptr;
  uint64_t session_lba = 0;
  blk_refusal b = blk_open(mapped.c_str(), &device, &session_lba);
  if (b.why == k_blk_not_device) return disc_open(mapped.c_str(), out, why);
  if (b.why != k_blk_opened) {
    refuse_device(b, mapped, why);
    return -1;
  }
  if (disc_open_device(device, session_lba, out) == 0) {
    why->kind = k_kind_device;
    return 0;
  }
  *why = disc_refusal{};
  why->why = k_refused_no_volume;
  why->kind = k_kind_device;
  why->path = mapped;
  return -1;
}

}  // namespace

int drv_find_first(const char* pattern, drv_search** out, drv_entry* first, disc_refusal* why) {
  int letter = static_cast<unsigned char>(pattern[0]);
  disc_refusal local;
  disc_refusal& r = why != nullptr ? *why : local;
  r = disc_refusal{};
  drv_search* s = new (std::nothrow) drv_search;
  if (s == nullptr) return -1;
  std::string mapped = drive_mapping(letter);
  const int mapped_kind = drive_mapped_kind(letter);
  int r_found = -1;
  int listed = 1;  // what the folder's listing gave
  std::string dir;
  if (mapped_kind == 2 && open_mapped(mapped, &s->image, &r) == 0) {
    s->listed = mapped;
    s->root = mapped + img_separator();
    r_found = deliver(s, 0, first);
  } else if (mapped_kind != 0 && mapped_kind != 2) {
    dir = drive_directory(letter);
    if (!dir.empty()) listed = fld_find_first(dir.c_str(), &s->folder, first);
    if (listed == 0) {
      s->root = fld_root(s->folder);
      r_found = 0;
    }
  }
  // The root and a 12-character name must fit the caller's path buffer.
  const bool too_long = r_found == 0 && s->root.size() + 13 > drv_path_cap;
  if (too_long) r_found = -1;
  if (r_found != 0) {
    // Where the letter led, for whoever runs it the first time; standard
    // output keeps the program's own texts.
    if (s->image != nullptr && !too_long) {
      // Listed to its end without a match, or a root directory that broke
      // off before one came: the rest of it was never seen.
      r.why = r_found == 1 ? k_refused_no_snd : k_refused_unlisted;
      r.path = mapped;
      r.folder = s->root;
      r.drive = ascii_upper(static_cast<unsigned char>(letter));
      con_put_reason(disc_refusal_line(r).c_str());
    } else if (s->image == nullptr && !too_long) {
      if (mapped_kind != 2) {
        r = disc_refusal{};
        r.path = mapped;
      }
      if (mapped_kind == -1 || mapped_kind == 1) {
        r.why = dir.empty()  ? k_refused_unmapped
                : listed < 0 ? k_refused_unlisted
                             : k_refused_no_snd;
        r.kind = dir.empty() ? k_kind_none : k_kind_folder;
        r.folder = dir;
      } else if (mapped_kind == 0) {
        r.why = k_refused_not_found;
      }
      r.drive = ascii_upper(static_cast<unsigned char>(letter));
      // Without a mapping the host's own note names the places it looked at,
      // or the drive that has no disc; a real drive that was listed says what
      // its listing gave.
      std::string line = mapped_kind == -1 ? drive_note(letter) : disc_refusal_line(r);
      if (line.empty() && mapped_kind == -1 && !dir.empty()) {
        r.path = dir;
        r.drive = 0;
        line = disc_refusal_line(r);
      }
      con_put_reason(line.c_str());
    }
    drv_find_close(s);
    return -1;
  }
  *out = s;
  return 0;
}

int drv_find_next(drv_search* s, drv_entry* next) {
  if (s->image != nullptr) return deliver(s, s->at + 1, next);
  return fld_find_next(s->folder, next);
}

const char* drv_listed(const drv_search* s) {
  return s->image != nullptr ? s->listed.c_str() : s->root.c_str();
}

void drv_find_close(drv_search* s) {
  if (s->folder != nullptr) fld_find_close(s->folder);
  disc_close(s->image);
  delete s;
}

void drv_cut_to_root(const drv_search* s, char* path, size_t cap) {
  if (s->root.size() + 1 > cap) return;
  std::memcpy(path, s->root.c_str(), s->root.size() + 1);
}

bool drv_is_image(const drv_search* s) { return s->image != nullptr; }

bool drv_entry_span(const drv_search* s, const char** path, uint64_t* offset) {
  return s->image != nullptr && disc_entry_span(s->image, s->at, path, offset);
}

bool drv_entry_fits(const drv_search* s) {
  return s->image == nullptr || disc_entry_fits(s->image, s->at);
}

int32_t drv_load_entry(drv_search* s, uint8_t* out, uint64_t size) {
  if (s->image == nullptr) return -601;
  return disc_load(s->image, s->at, out, size);
}
