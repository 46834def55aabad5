// Disc image files on Windows: CreateFileA and ReadFile at 64-bit offsets.
#include <windows.h>

#include <new>

#include "platform/image_file.h"

struct img_file {
  HANDLE h;
  uint64_t size;
};

img_file* img_open(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return nullptr;
  }
  img_file* f = new (std::nothrow) img_file{h, static_cast<uint64_t>(size.QuadPart)};
  if (f == nullptr) CloseHandle(h);
  return f;
}

uint64_t img_size(const img_file* f) { return f->size; }

int img_read(img_file* f, uint64_t off, void* buf, size_t n) {
  if (n > f->size || off > f->size - n) return -1;
  uint8_t* put = static_cast<uint8_t*>(buf);
  while (n > 0) {
    DWORD want = n > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(n);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(off);
    at.OffsetHigh = static_cast<DWORD>(off >> 32);
    DWORD got = 0;
    if (!ReadFile(f->h, put, want, &got, &at) || got == 0) return -1;
    put += got;
    off += got;
    n -= got;
  }
  return 0;
}

void img_close(img_file* f) {
  if (f == nullptr) return;
  CloseHandle(f->h);
  delete f;
}

std::string img_sibling(const std::string& folder, const std::string& name) {
  // Windows finds names without regard to case by itself. The parts are
  // joined by one backslash and empty ones dropped, as on other hosts: a name
  // that begins with separators ("\\host\share\x.bin", "\x.bin") names a
  // file in the sheet's folder, never one on the root of a drive or on a
  // network share. A trail byte of a double-byte character is no separator.
  std::string path = folder;
  bool part_seen = false, separator = false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\' || c == '/') {
      separator = part_seen;
      continue;
    }
    if (separator) path += '\\';
    separator = false;
    part_seen = true;
    path += c;
    if (IsDBCSLeadByte(static_cast<unsigned char>(c)) && i + 1 < name.size()) path += name[++i];
  }
  return path;
}

char img_separator() { return '\\'; }
