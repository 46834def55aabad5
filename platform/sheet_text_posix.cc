// Shift-JIS names on POSIX hosts, through iconv's code page 932, which keeps
// 0x5C a backslash and 0x7E a tilde, as Windows reads them.
#include <iconv.h>

#include <cstdint>

#include "platform/sheet_text.h"

int sheet_text_to_utf8(const char* s, size_t n, std::string* out) {
  out->clear();
  if (n > SIZE_MAX / 3 - 4) return -1;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // The C library of the web page knows the code page only by its older
  // name, which it also reads with 0x5C a backslash.
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  // A character of code page 932 is 1 or 2 bytes and at most 3 in UTF-8
  // (a half-width katakana grows from 1 to 3).
  std::string buf(n * 3 + 4, '\0');
  char* in = const_cast<char*>(s);
  size_t in_left = n;
  char* put = buf.data();
  size_t put_left = buf.size();
  size_t r = iconv(cd, &in, &in_left, &put, &put_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || in_left != 0) return -1;
  buf.resize(buf.size() - put_left);
  *out = std::move(buf);
  return 0;
}
