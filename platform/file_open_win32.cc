// The wide open: the narrow one would take the path's bytes in the ANSI code
// page and never find a name beyond it.
#include <cstring>
#include <string>

#include "platform/file_open.h"
#include "platform/host_name_win32.h"

std::FILE* file_open_read(const char* path) {
  std::wstring wide;
  if (!wide_from_host(path, std::strlen(path), &wide)) return nullptr;
  return _wfopen(wide.c_str(), L"rb");
}
