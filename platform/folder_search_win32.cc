// Listing a folder on Windows: the host's own search, in wide names, each name
// checked as every listing checks it and given in UTF-8 (platform/host_name_win32.h).
#include <windows.h>

#include <cwchar>
#include <new>
#include <string>

#include "platform/folder_search.h"
#include "platform/host_name_win32.h"
#include "platform/new_file.h"

struct fld_search {
  HANDLE find;
  std::string root;  // "D:\", "C:\rips\disc\"
};

namespace {

// The search's "*.SND" also matches short names ("INTER01.SND~" is
// "INTE~W4C.SND"): only the full name counts.
bool take(const WIN32_FIND_DATAW& found, drv_entry* e) {
  char name[drv_name_cap];
  int n = host_from_wide(found.cFileName, wcsnlen(found.cFileName, MAX_PATH), name, sizeof name);
  if (n < 0 || !drv_take_name(name, static_cast<size_t>(n), e)) return false;
  e->size = (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
  return true;
}

// The next entry the pattern takes, from found on: 0 with it, 1 at the end,
// -1 when the listing failed before its end.
int next_taken(HANDLE h, WIN32_FIND_DATAW* found, drv_entry* e) {
  while (!take(*found, e)) {
    if (FindNextFileW(h, found) == 0) return GetLastError() == ERROR_NO_MORE_FILES ? 1 : -1;
  }
  return 0;
}

}  // namespace

int fld_find_first(const char* folder, fld_search** out, drv_entry* first) {
  std::string root = folder;
  if (root.empty()) return -1;
  // Found with the cut that knows the program's form of names: in a name of
  // the ANSI code page 932 the trail byte of "ソ" (83 5C) is no separator. A
  // bare "D:" gets one too, as the root of its drive.
  size_t leaf = new_file_leaf_at(root.c_str());
  if (leaf != root.size() || root.back() == ':') root += '\\';
  std::wstring pattern;
  if (!wide_from_host(root, &pattern)) return -1;
  pattern += L"*.SND";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  // No name matching the pattern is a listing that found none; anything else
  // (no disc, no right to list the folder) is one that failed.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : -1;
  if (int r = next_taken(h, &found, first); r != 0) {
    FindClose(h);
    return r;
  }
  fld_search* s = new (std::nothrow) fld_search{h, std::move(root)};
  if (s == nullptr) {
    FindClose(h);
    return -1;
  }
  *out = s;
  return 0;
}

int fld_find_next(fld_search* s, drv_entry* next) {
  WIN32_FIND_DATAW found;
  if (FindNextFileW(s->find, &found) == 0) return GetLastError() == ERROR_NO_MORE_FILES ? 1 : -1;
  return next_taken(s->find, &found, next);
}

const char* fld_root(const fld_search* s) { return s->root.c_str(); }

void fld_find_close(fld_search* s) {
  FindClose(s->find);
  delete s;
}
