#include "fileio/split_path.h"

#include <cstring>

namespace {
constexpr size_t k_src_max = 255;
constexpr size_t k_ext_max = 15;
constexpr size_t k_base_max = 63;
}  // namespace

int32_t split_path(const char* src, char* dir, char* base, char* ext) {
  if (src == nullptr) return -501;
  // Only k_src_max + 1 bytes are looked at, so an unterminated giant costs nothing.
  size_t src_len = strnlen(src, k_src_max + 1);
  if (src_len > k_src_max) return -101;

  // Everything below works on a private copy, so an output may be src itself.
  char work[k_src_max + 1];
  std::memcpy(work, src, src_len + 1);

  const char* extension = "";
  char* dot = std::strrchr(work, '.');
  if (dot != nullptr && std::strchr(dot, '\\') == nullptr) {
    *dot = '\0';
    extension = dot + 1;
  }
  if (ext != nullptr) {
    size_t n = std::strlen(extension);
    if (n > k_ext_max) return -103;
    std::memcpy(ext, extension, n + 1);
  }

  char* slash = std::strrchr(work, '\\');
  char* base_start = slash != nullptr ? slash + 1 : work;
  if (base != nullptr) {
    size_t n = std::strlen(base_start);
    if (n > k_base_max) return -102;
    std::memcpy(base, base_start, n + 1);
  }

  *base_start = '\0';
  if (dir != nullptr) std::memcpy(dir, work, std::strlen(work) + 1);
  return 0;
}
