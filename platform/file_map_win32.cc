// File views on Windows: a read-only file mapping of the range, the file
// opened by its wide path. The program's
// own load reads into the reused buffer instead (see fileio/file_load.cc);
// views serve ranges of larger files.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/file_map.h"
#include "platform/host_name_win32.h"

int32_t file_map(const char* path, uint64_t offset, uint64_t len, file_view* out) {
  *out = file_view{};
  // Others may read and write the file meanwhile, as with a plain read; while
  // a view is mapped, Windows refuses to cut the file short.
  std::wstring wide;
  if (!wide_from_host(path, std::strlen(path), &wide)) return -201;
  HANDLE f = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -201;
  LARGE_INTEGER size;
  if (GetFileType(f) != FILE_TYPE_DISK || GetFileSizeEx(f, &size) == 0) {
    CloseHandle(f);
    return -601;
  }
  uint64_t have = static_cast<uint64_t>(size.QuadPart);
  if (len > have || offset > have - len) {
    CloseHandle(f);
    return -601;
  }
  if (len == 0) {
    CloseHandle(f);
    return 0;
  }
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(f);  // the mapping object keeps the file
  if (m == nullptr) return 1;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint64_t grain = si.dwAllocationGranularity;
  const uint64_t start = offset / grain * grain;
  const uint64_t span = offset - start + len;
  void* base = nullptr;
  if (span <= SIZE_MAX) {
    base = MapViewOfFile(m, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                         static_cast<DWORD>(start), static_cast<SIZE_T>(span));
  }
  CloseHandle(m);  // the view keeps the mapping
  if (base == nullptr) return 1;
  out->base = base;
  out->span = span;
  out->data = static_cast<const uint8_t*>(base) + (offset - start);
  out->size = len;
  return 0;
}

// Windows reads: a view of a file on a CD that is taken out, or on a share
// that goes away, faults inside the reads of the walk, where a read of the
// file reports the error at once; and a mapping was not measured to be
// faster there.
bool map_input_files() { return false; }

void file_unmap(file_view* view) {
  if (view->base != nullptr) UnmapViewOfFile(view->base);
  *view = file_view{};
}

// A local file cannot be cut short while a view of it exists.
bool map_holds(const uint8_t* /*data*/, uint64_t /*len*/) { return true; }

int32_t map_guard(void (*work)(void* ctx), void* ctx) {
  // A local file cannot shrink while a view of it exists, so there is nothing
  // to catch for the files this program maps.
  work(ctx);
  return 0;
}
