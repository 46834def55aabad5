/*
 * Copies a name byte by byte, writing control bytes as visible hex escapes.
 */
#include "platform/shown_name.h"

#include <cstddef>

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// ESC, 0x1B, comes out as the four characters \x1b.
void put_escaped(std::string& out, unsigned char c) {
  const char* hex = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 0xF];
}

}  // namespace

std::string shown_name(const char* name, bool c1) {
  std::string out;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // At the last byte this is the terminator, still in bounds, which completes no C1 pair.
    unsigned char next = static_cast<unsigned char>(name[i + 1]);
    if (c1 && c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      put_escaped(out, c);
      put_escaped(out, next);
      ++i;
    } else if (is_control(c)) {
      put_escaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
