#include "platform/windows_name.h"

#include <cstring>

#include "platform/ascii.h"

namespace {

// The part before the first dot, less the spaces at its end: what Windows
// compares with the device names.
bool is_device(const char* name, size_t len) {
  size_t stem = 0;
  while (stem < len && name[stem] != '.') ++stem;
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  auto is = [&](const char* device) {
    size_t n = std::strlen(device);
    return stem == n && ascii_equal_n(name, device, n);
  };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL") || is("CONIN$") || is("CONOUT$"))
    return true;
  if (stem < 4 || !(ascii_equal_n(name, "COM", 3) || ascii_equal_n(name, "LPT", 3))) return false;
  const unsigned char* digit = reinterpret_cast<const unsigned char*>(name) + 3;
  if (stem == 4) return digit[0] >= '0' && digit[0] <= '9';
  // Superscript one, two and three: U+00B9, U+00B2, U+00B3.
  return stem == 5 && digit[0] == 0xC2 &&
         (digit[1] == 0xB9 || digit[1] == 0xB2 || digit[1] == 0xB3);
}

}  // namespace

bool windows_holds_name(const char* name, size_t len) {
  if (len == 0) return false;
  size_t units = 0;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr) return false;
    // A lead byte starts a character: four-byte ones take two UTF-16 units.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  if (units > 255) return false;
  char last = name[len - 1];
  if (last == '.' || last == ' ') return false;
  return !is_device(name, len);
}
