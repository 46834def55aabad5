// Listing a folder on Windows: the host's own search, "*.SND" in the folder.
#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/folder_search.h"

struct fld_search {
  HANDLE find;
  std::string root;  // "D:\", "C:\rips\disc\"
};

namespace {

void take(const WIN32_FIND_DATAA& found, drv_entry* e) {
  size_t n = strnlen(found.cFileName, sizeof found.cFileName);
  if (n >= drv_name_cap) n = drv_name_cap - 1;
  std::memcpy(e->name, found.cFileName, n);
  e->name[n] = '\0';
  e->size = (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
}

}  // namespace

int fld_find_first(const char* folder, fld_search** out, drv_entry* first) {
  std::string root = folder;
  if (root.empty()) return -1;
  if (root.back() != '\\' && root.back() != '/') root += '\\';
  std::string pattern = root + "*.SND";
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return -1;
  fld_search* s = new (std::nothrow) fld_search{h, std::move(root)};
  if (s == nullptr) {
    FindClose(h);
    return -1;
  }
  take(found, first);
  *out = s;
  return 0;
}

int fld_find_next(fld_search* s, drv_entry* next) {
  WIN32_FIND_DATAA found;
  if (FindNextFileA(s->find, &found) == 0) return GetLastError() == ERROR_NO_MORE_FILES ? 1 : -1;
  take(found, next);
  return 0;
}

const char* fld_root(const fld_search* s) { return s->root.c_str(); }

void fld_find_close(fld_search* s) {
  FindClose(s->find);
  delete s;
}
