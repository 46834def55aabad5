// Listing a folder on POSIX hosts with std::filesystem (error_code forms only,
// so nothing throws).
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "platform/folder_search.h"

namespace fs = std::filesystem;

struct fld_search {
  fs::directory_iterator it;
  std::string root;  // the directory and "/", where names are appended
};

namespace {

// The size of what the entry names, following a symbolic link. What is not a
// regular file has size 0, as a directory listing on a lettered host shows it.
// A link whose target cannot be reached keeps the size of the link itself, so
// that loading it is attempted and reports the path it could not open.
uint64_t entry_size(const fs::directory_entry& e) {
  std::error_code ec;
  uintmax_t size = e.file_size(ec);
  if (!ec) return size;
  std::error_code ec_link;
  if (e.is_symlink(ec_link) && !e.exists(ec)) {
    fs::path target = fs::read_symlink(e.path(), ec_link);
    if (!ec_link) return target.native().size();
  }
  return 0;
}

// Advances to the first matching entry at or after the iterator: 0 with it,
// 1 at the end, -1 when the listing failed on the way.
int deliver(fld_search* s, drv_entry* out) {
  std::error_code ec;
  for (; s->it != fs::directory_iterator(); s->it.increment(ec)) {
    if (ec) return -1;
    const fs::directory_entry& e = *s->it;
    std::string name = e.path().filename().native();
    if (!drv_take_name(name.c_str(), name.size(), out)) continue;
    out->size = entry_size(e);
    return 0;
  }
  return ec ? -1 : 1;
}

}  // namespace

int fld_find_first(const char* folder, fld_search** out, drv_entry* first) {
  std::string dir = folder;
  if (dir.empty()) return -1;
  std::string root = dir.back() == '/' ? dir : dir + "/";

  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return -1;
  fld_search* s = new (std::nothrow) fld_search{std::move(it), std::move(root)};
  if (s == nullptr) return -1;
  if (int r = deliver(s, first); r != 0) {
    delete s;
    return r;
  }
  *out = s;
  return 0;
}

int fld_find_next(fld_search* s, drv_entry* next) {
  std::error_code ec;
  s->it.increment(ec);
  if (ec) return -1;
  return deliver(s, next);
}

const char* fld_root(const fld_search* s) { return s->root.c_str(); }

void fld_find_close(fld_search* s) { delete s; }
