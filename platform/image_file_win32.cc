// Disc image files on Windows: CreateFileW and ReadFile at 64-bit offsets.
// Every path is opened wide (platform/host_name_win32.h): an image's, and
// those of the files a sheet names, may lie beyond the ANSI code page.
#include <windows.h>

#include <climits>
#include <cstring>
#include <new>

#include "platform/ascii.h"
#include "platform/host_name_win32.h"
#include "platform/image_file.h"

struct img_file {
  HANDLE h;
  uint64_t size;
};

namespace {

bool is_plain_file(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Takes an open handle: a file on a disk (no console, pipe or serial port)
// that is no folder.
img_file* adopt(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0 ||
      !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return nullptr;
  }
  img_file* f = new (std::nothrow) img_file{h, static_cast<uint64_t>(size.QuadPart)};
  if (f == nullptr) CloseHandle(h);
  return f;
}

}  // namespace

img_file* img_open(const char* path) {
  std::wstring wide;
  if (!wide_from_host(path, std::strlen(path), &wide) ||
      !is_plain_file(GetFileAttributesW(wide.c_str())))
    return nullptr;
  return adopt(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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

struct img_folder {
  std::wstring folder;
  bool ok;
};

namespace {

// Names that Windows takes for a device in every folder, whatever follows
// them after a dot or blanks: "COM1.bin" opens the serial port.
bool is_device_name(const std::wstring& part) {
  size_t end = part.find(L'.');
  if (end == std::wstring::npos) end = part.size();
  while (end > 0 && (part[end - 1] == L' ' || part[end - 1] == L'\t')) --end;
  std::string base;
  for (size_t i = 0; i < end; ++i) {
    // The superscript digits count as digits here too: "COM\u00b9" is a port.
    wchar_t c = part[i];
    if (i == 3 && (c == 0xB9 || c == 0xB2 || c == 0xB3))
      c = c == 0xB9 ? L'1' : c == 0xB2 ? L'2' : L'3';
    if (c > 0x7F) return false;
    base += static_cast<char>(ascii_upper(static_cast<unsigned char>(c)));
  }
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (base == d) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// The wide path of the file that parts name: the folder, then each part after
// one backslash. Windows finds names without regard to case by itself.
bool resolve(const img_folder* f, const std::vector<std::string>& parts, std::wstring* path) {
  if (!f->ok) return false;
  *path = f->folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::wstring part;
    if (!wide_from(CP_UTF8, parts[i].data(), parts[i].size(), &part) || part.empty() ||
        is_device_name(part))
      return false;
    *path += part;
    if (i + 1 < parts.size()) *path += L'\\';
  }
  return path->size() < MAX_PATH;
}

}  // namespace

img_folder* img_folder_begin(const std::string& folder) {
  img_folder* f = new (std::nothrow) img_folder{};
  if (f != nullptr) f->ok = wide_from_host(folder, &f->folder);
  return f;
}

void img_folder_end(img_folder* f) { delete f; }

// In UTF-8 a character of a path takes up to 3 bytes; the path itself is held
// to MAX_PATH when it is put together.
size_t img_folder_name_cap() { return (MAX_PATH - 1) * 3; }

int img_folder_size(img_folder* f, const std::vector<std::string>& parts, uint64_t* size) {
  std::wstring path;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!resolve(f, parts, &path) ||
      !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      !is_plain_file(data.dwFileAttributes))
    return -1;
  *size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  return 0;
}

bool img_folder_has_other(img_folder* f, const std::vector<std::string>& parts) {
  std::wstring path;
  if (!resolve(f, parts, &path)) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !is_plain_file(attributes);
}

img_file* img_folder_open(img_folder* f, const std::vector<std::string>& parts, std::string* path) {
  path->clear();
  std::wstring wide;
  if (!resolve(f, parts, &wide) || !is_plain_file(GetFileAttributesW(wide.c_str()))) return nullptr;
  img_file* file = adopt(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file == nullptr) return nullptr;
  // The program's form, for those that open the file again by its name: it
  // names this file exactly.
  *path = host_from_wide(wide);
  return file;
}

char img_separator() { return '\\'; }
