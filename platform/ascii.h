// Letter tests and case-blind comparisons in plain ASCII.
//
// A letter is A-Z or a-z and only a-z fold onto A-Z; every other byte, Shift-JIS
// lead and trail bytes included, compares byte for byte. No locale is consulted,
// so a Turkish or Japanese locale cannot change which names are voice files.
#pragma once

#include <cstddef>

inline bool ascii_is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline unsigned char ascii_upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

inline unsigned char ascii_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares at most n bytes of two NUL-terminated strings; true when equal.
inline bool ascii_equal_n(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = ascii_upper(static_cast<unsigned char>(a[i]));
    unsigned char y = ascii_upper(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// Whole-string case-blind equality.
inline bool ascii_equal(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    unsigned char x = ascii_upper(static_cast<unsigned char>(a[i]));
    unsigned char y = ascii_upper(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    if (x == 0) return true;
  }
}
