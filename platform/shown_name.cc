/*
 * Copies a name into a new string, turning bytes a terminal would obey into visible text. One
 * function judges single bytes and C2 pairs by a flag. The other first tests the whole name as
 * Shift-JIS, because only that tells a lead byte 0x80-0x9F from a control, then steps over valid
 * UTF-8 a sequence at a time.
 */
#include "platform/shown_name.h"

#include <cstddef>
#include <cstdint>

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

void put_escaped(std::string& out, unsigned char c) {
  const char* hex = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 0xF];
}

// The length of the valid UTF-8 sequence of more than one byte at s, or 0.
size_t utf8_length(const unsigned char* s) {
  size_t len;
  uint32_t min, cp;
  if (s[0] >= 0xC2 && s[0] <= 0xDF) {
    len = 2, min = 0x80, cp = s[0] & 0x1F;
  } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
    len = 3, min = 0x800, cp = s[0] & 0x0F;
  } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
    len = 4, min = 0x10000, cp = s[0] & 0x07;
  } else {
    return 0;
  }
  // The terminator is no continuation byte, so nothing past it is read.
  for (size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (s[k] & 0x3F);
  }
  // Overlong forms and surrogates are refused: E0 80 9B gives cp 0x1B, below min 0x800, so the
  // caller judges its bytes singly.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return len;
}

bool is_shift_jis(const unsigned char* s) {
  for (size_t i = 0; s[i] != '\0'; ++i) {
    unsigned char c = s[i];
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
    if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) return false;
    // After a lead byte at the end this is the terminator, which fails the range test before i can
    // step past it.
    unsigned char t = s[i + 1];
    if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::string shown_in_line(const char* name) {
  const auto* s = reinterpret_cast<const unsigned char*>(name);
  const bool sjis = is_shift_jis(s);
  std::string out;
  for (size_t i = 0; s[i] != '\0';) {
    const unsigned char c = s[i];
    // Tested before the UTF-8 branch, which would copy C2 9B whole as a valid sequence.
    if (c == 0xC2 && s[i + 1] >= 0x80 && s[i + 1] <= 0x9F) {
      put_escaped(out, c);
      put_escaped(out, s[i + 1]);
      i += 2;
    } else if (is_control(c) || (c >= 0x80 && c <= 0x9F && !sjis)) {
      put_escaped(out, c);
      ++i;
    } else if (size_t len = c >= 0x80 ? utf8_length(s + i) : 0; len != 0) {
      out.append(name + i, len);
      i += len;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

std::string shown_name(const char* name, bool c1) {
  std::string out;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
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
