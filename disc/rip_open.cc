#include "disc/rip_open.h"

#include <cstring>
#include <vector>

#include "disc/alcohol.h"
#include "disc/clone_cd.h"
#include "disc/nero.h"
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

int parse_descriptor(const std::vector<uint8_t>& b, rip_track* out, std::string* data_name,
                     const std::string& path) {
  if (mds_is_descriptor(b.data(), b.size())) {
    if (mds_parse(b.data(), b.size(), out, data_name) != 0) return -1;
    if (data_name->empty()) *data_name = stem(path) + ".mdf";
    return 0;
  }
  const char* text = reinterpret_cast<const char*>(b.data());
  if (ccd_is_descriptor(text, b.size())) {
    if (ccd_parse(text, b.size(), out) != 0) return -1;
    *data_name = stem(path) + ".img";
    return 0;
  }
  return 1;
}

int open_nero(img_file* f, const std::string& path, img_file** data, std::string* data_path,
              rip_track* out) {
  uint64_t size = img_size(f);
  uint8_t tail[k_nrg_footer_size];
  size_t n = size < sizeof tail ? static_cast<size_t>(size) : sizeof tail;
  uint64_t chain_at, chain_end;
  bool v2;
  if (n == 0 || img_read(f, size - n, tail, n) != 0 ||
      !nrg_footer(tail, n, size, &chain_at, &chain_end, &v2))
    return 1;
  std::vector<uint8_t> chain;
  if (!read_all(f, chain_at, chain_end - chain_at, &chain) ||
      nrg_parse(chain.data(), chain.size(), chain_at, out) != 0)
    return -1;
  *data = f;
  *data_path = path;
  return 0;
}

}  // namespace

int rip_open(img_file* f, const std::string& path, img_file** data, std::string* data_path,
             rip_track* out) {
  if (int r = open_nero(f, path, data, data_path, out); r != 1) return r;

  uint64_t size = img_size(f);
  uint8_t head[k_mds_header_size];
  size_t n = size < sizeof head ? static_cast<size_t>(size) : sizeof head;
  if (n != 0 && img_read(f, 0, head, n) == 0 &&
      (mds_is_descriptor(head, n) || ccd_is_descriptor(reinterpret_cast<char*>(head), n))) {
    std::vector<uint8_t> b;
    std::string name;
    if (!read_all(f, 0, size, &b) || parse_descriptor(b, out, &name, path) != 0) return -1;
    *data = open_beside(path, name, data_path);
    // Images are renamed as pairs, while the name inside stays: the data file
    // of the descriptor's own name is the next place to look.
    if (*data == nullptr && mds_is_descriptor(b.data(), b.size()))
      *data = open_beside(path, stem(path) + ".mdf", data_path);
    return *data != nullptr ? 0 : -1;
  }

  // A data file named itself: its descriptor, when one lies beside it, tells
  // the sessions and the sector size that its bytes alone may not.
  const char* descriptor = ends_with(path, ".img")   ? ".ccd"
                           : ends_with(path, ".mdf") ? ".mds"
                                                     : nullptr;
  if (descriptor == nullptr) return 1;
  std::string descriptor_path;
  img_file* d = open_beside(path, stem(path) + descriptor, &descriptor_path);
  if (d == nullptr) return 1;
  std::vector<uint8_t> b;
  std::string name;
  bool ok = read_all(d, 0, img_size(d), &b) && parse_descriptor(b, out, &name, path) == 0;
  img_close(d);
  if (!ok) return 1;
  *data = f;
  *data_path = path;
  return 0;
}
