#include "disc/cue_files.h"

#include <vector>

#include "disc/cue_sheet.h"
#include "platform/image_file.h"
#include "platform/new_file.h"
#include "platform/sheet_text.h"

namespace {

// The parts of every FILE name of the sheet, in order, and each name in
// UTF-8; false with the FILE line in *why when one is refused or cannot be
// decoded.
bool all_parts(const cue_data_track& track, std::vector<std::vector<std::string>>* out,
               std::vector<std::string>* names, disc_refusal* why) {
  // Where paths separate with '/' alone, a colon is a byte of a name like any
  // other; elsewhere it names a stream of a file.
  const bool colon_is_byte = img_separator() == '/';
  std::string utf8;
  for (const cue_file& f : track.files) {
    why->why = k_refused_sheet_line;
    why->line = f.line;
    // No decoding makes a name shorter, so one too long is refused before.
    if (f.name.size() > img_folder_name_cap()) return false;
    const std::string* name = &f.name;
    bool ascii = true;
    for (char c : f.name) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (!track.utf8 && !ascii) {
      if (sheet_text_to_utf8(f.name.data(), f.name.size(), &utf8) != 0) return false;
      name = &utf8;
    }
    std::vector<std::string> parts;
    if (cue_name_parts(*name, img_folder_name_cap(), colon_is_byte, &parts) != 0) return false;
    out->push_back(std::move(parts));
    names->push_back(*name);
  }
  why->why = k_refused_none;
  why->line = 0;
  return true;
}

}  // namespace

img_file* cue_open_data(img_file* sheet, const std::string& sheet_path, disc_track* t,
                        uint64_t* first_from_disc, std::string* data_path,
                        std::vector<disc_track>* earlier, std::vector<img_file*>* earlier_files,
                        disc_refusal* why) {
  *why = disc_refusal{};
  earlier->clear();
  earlier_files->clear();
  why->why = k_refused_not_image;
  uint64_t size = img_size(sheet);
  if (size == 0 || size > k_cue_sheet_cap) return nullptr;
  std::string text(static_cast<size_t>(size), '\0');
  if (img_read(sheet, 0, text.data(), text.size()) != 0) return nullptr;
  cue_data_track track;
  if (cue_parse(text.data(), text.size(), &track, why) != 0) return nullptr;
  std::vector<std::vector<std::string>> parts;
  std::vector<std::string> names;
  if (!all_parts(track, &parts, &names, why)) return nullptr;

  // The sheet's folder, with its last separator; on Windows a trail byte of
  // a double-byte character in the sheet's own name is none.
  const std::string folder_path = sheet_path.substr(0, new_file_leaf_at(sheet_path.c_str()));
  why->why = k_refused_data_missing;
  why->file = names[track.file];
  why->folder = folder_path.empty() ? std::string(".") + img_separator() : folder_path;
  img_folder* folder = img_folder_begin(folder_path);
  if (folder == nullptr) return nullptr;
  // The track's place on the whole disc, should the file system count its
  // sectors from the disc's start: the sectors of the files before it, each
  // in the sector size of its own tracks (a missing one counts none), the
  // sectors no file holds, and the track's own start in its file.
  // Sectors of the files before each file; at most 99 files of 64-bit sizes
  // in sectors of at least 2048 bytes, a sum that cannot wrap.
  std::vector<uint64_t> file_before(track.files.size() + 1, 0);
  for (size_t i = 0; i < track.files.size(); ++i) {
    uint64_t bytes = 0;
    file_before[i + 1] = file_before[i];
    if (img_folder_size(folder, parts[i], &bytes) == 0)
      file_before[i + 1] += bytes / track.files[i].sector_size;
  }
  const uint64_t before = track.gaps + file_before[track.file];
  img_file* data = img_folder_open(folder, parts[track.file], data_path);
  if (data == nullptr) {
    if (img_folder_has_other(folder, parts[track.file])) why->why = k_refused_data_not_file;
    img_folder_end(folder);
    return nullptr;
  }
  if (track.start > UINT64_MAX / k_raw_size || track.start > UINT64_MAX - before) {
    img_folder_end(folder);
    img_close(data);
    why->why = k_refused_sheet_line;
    why->line = 0;
    return nullptr;
  }
  // The earlier sessions' tracks, each file opened once.
  std::vector<img_file*> opened(track.files.size(), nullptr);
  for (const cue_earlier_track& e : track.earlier) {
    const uint64_t at = e.gaps + file_before[e.file];
    if (e.start > UINT64_MAX / k_raw_size || e.start > UINT64_MAX - at) continue;
    img_file* in = nullptr;
    if (e.file != track.file) {
      if (opened[e.file] == nullptr) {
        std::string ignored;
        opened[e.file] = img_folder_open(folder, parts[e.file], &ignored);
      }
      if (opened[e.file] == nullptr) continue;
      in = opened[e.file];
    }
    disc_track d;
    d.sector_size = e.sector_size;
    d.start = e.start * e.sector_size;
    d.first = at + e.start;
    d.count = e.count;
    earlier->push_back(d);
    earlier_files->push_back(in);
  }
  img_folder_end(folder);
  *why = disc_refusal{};
  why->kind = k_kind_cue;
  *t = disc_track{};
  t->sector_size = track.sector_size;
  t->start = track.start * track.sector_size;
  t->first = 0;
  *first_from_disc = before + track.start;
  return data;
}
