// Reading the text descriptors of rips (cue sheets, CloneCD .ccd files):
// lines that end in LF, CRLF or CR, blanks around words, keywords in any case.
// The text is untrusted; every function stays inside the view it is given.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ascii.h"

inline bool text_is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view text_trim(std::string_view s) {
  while (!s.empty() && text_is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && text_is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Removes a UTF-8 byte-order mark at the start of s; true when there was one.
inline bool text_skip_bom(std::string_view& s) {
  if (s.size() < 3 || s.substr(0, 3) != "\xEF\xBB\xBF") return false;
  s.remove_prefix(3);
  return true;
}

// The next line of rest, without its end; rest keeps what follows. A CRLF
// yields the line and then an empty one.
inline std::string_view text_next_line(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r') ++end;
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == rest.size() ? end : end + 1);
  return line;
}

// Whether word is keyword, ASCII letters compared without case.
inline bool text_same(std::string_view word, const char* keyword) {
  size_t i = 0;
  for (; i < word.size(); ++i) {
    if (keyword[i] == '\0' || ascii_upper(static_cast<unsigned char>(word[i])) !=
                                  ascii_upper(static_cast<unsigned char>(keyword[i])))
      return false;
  }
  return keyword[i] == '\0';
}
