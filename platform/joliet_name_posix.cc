// Joliet names on POSIX hosts: UTF-8, with surrogate pairs joined and a lone
// surrogate shown as '?'.
#include "platform/joliet_name.h"

namespace {

// Appends c in UTF-8 at *at, whole or not at all: on false neither out nor *at has changed.
bool put(char* out, size_t cap, size_t* at, uint32_t c) {
  char b[4];
  size_t k;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    k = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6));
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    k = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (c >> 12));
    b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    k = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (c >> 18));
    b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    k = 4;
  }
  // The caller rules out a cap of 0 and each success leaves *at below cap, so the subtraction
  // cannot wrap; with 3 bytes left, a 2-byte character fits and a 3-byte one does not.
  if (k >= cap - *at) return false;  // keep room for the terminator
  for (size_t i = 0; i < k; ++i) out[(*at)++] = b[i];
  return true;
}

}  // namespace

int primary_to_host(const char* raw, size_t n, char* out, size_t cap) {
  if (n >= cap) return -1;
  for (size_t i = 0; i < n; ++i) out[i] = raw[i];
  out[n] = '\0';
  return static_cast<int>(n);
}

int joliet_to_host(const uint8_t* be, size_t n, char* out, size_t cap) {
  if (cap == 0) return -1;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint32_t>(be[2 * i] << 8 | be[2 * i + 1]);
    // The test of i + 1 keeps the look-ahead inside the 2n bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
      uint32_t low = static_cast<uint32_t>(be[2 * i + 2] << 8 | be[2 * i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A joined pair is at least 0x10000 and passes; an unpaired half becomes one '?', and the unit
    // after it is read on its own.
    if (c >= 0xD800 && c < 0xE000) c = '?';
    if (c == 0) c = '?';  // a NUL would cut the name short
    if (!put(out, cap, &at, c)) return -1;
  }
  out[at] = '\0';
  return static_cast<int>(at);
}
