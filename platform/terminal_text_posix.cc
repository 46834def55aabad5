#include <iconv.h>

#include <cstring>

#include "platform/ascii.h"
#include "platform/terminal_text.h"

namespace {

bool nonempty(const char* s) { return s != nullptr && s[0] != '\0'; }

// The code set is what follows the dot of "language_TERRITORY.codeset@modifier".
bool codeset_is_utf8(const char* locale) {
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return false;
  const char* set = dot + 1;
  size_t n = std::strcspn(set, "@");
  return (n == 5 && ascii_equal_n(set, "UTF-8", 5)) || (n == 4 && ascii_equal_n(set, "UTF8", 4));
}

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* chosen = nonempty(lc_all) ? lc_all : nonempty(lc_ctype) ? lc_ctype : lang;
  return nonempty(chosen) && codeset_is_utf8(chosen);
}

std::string sjis_to_utf8(const char* sjis, size_t n) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(sjis, n);
  // A double-byte character never becomes more than three UTF-8 bytes, a
  // single byte never more than three either (half-width katakana).
  std::string out(n * 3 + 4, '\0');
  char* in = const_cast<char*>(sjis);
  size_t in_left = n;
  char* put = out.data();
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &put, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || in_left != 0) return std::string(sjis, n);
  out.resize(out.size() - out_left);
  return out;
}
