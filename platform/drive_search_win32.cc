// Directory search on Windows: the host's own, on the real drive letters.
#include <windows.h>

#include <cstring>
#include <new>

#include "platform/drive_search.h"

struct drv_search {
  HANDLE find;
  char root[4];  // "D:\"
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

int drv_find_first(const char* pattern, drv_search** out, drv_entry* first) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return -1;
  drv_search* s = new (std::nothrow) drv_search{h, {pattern[0], ':', '\\', '\0'}};
  if (s == nullptr) {
    FindClose(h);
    return -1;
  }
  take(found, first);
  *out = s;
  return 0;
}

int drv_find_next(drv_search* s, drv_entry* next) {
  WIN32_FIND_DATAA found;
  if (FindNextFileA(s->find, &found) == 0) return GetLastError() == ERROR_NO_MORE_FILES ? 1 : -1;
  take(found, next);
  return 0;
}

const char* drv_listed(const drv_search* s) { return s->root; }

void drv_find_close(drv_search* s) {
  FindClose(s->find);
  delete s;
}

void drv_cut_to_root(const drv_search* /*search*/, char* path, size_t cap) {
  // The root is the letter, the colon and the backslash of the pattern.
  if (cap > 3) path[3] = '\0';
}
