#include "disc/cue_sheet.h"

#include <cstring>
#include <string_view>

#include "platform/ascii.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The first blank-separated word of s; s keeps what follows it.
std::string_view take_word(std::string_view& s) {
  s = trim(s);
  size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  return w;
}

bool same(std::string_view word, const char* keyword) {
  size_t n = std::strlen(keyword);
  if (word.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (ascii_upper(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(keyword[i]))
      return false;
  }
  return true;
}

bool is_file_type(std::string_view w) {
  return same(w, "BINARY") || same(w, "MOTOROLA") || same(w, "WAVE") || same(w, "AIFF") ||
         same(w, "MP3");
}

// The name of a FILE line's rest: quoted up to the closing quote, or bare up
// to a trailing type word. Empty when there is none.
std::string_view file_name(std::string_view rest) {
  rest = trim(rest);
  if (!rest.empty() && rest.front() == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return {};
    return rest.substr(1, close - 1);
  }
  size_t last_blank = rest.find_last_of(" \t");
  if (last_blank != std::string_view::npos && is_file_type(rest.substr(last_blank + 1)))
    rest = trim(rest.substr(0, last_blank));
  return rest;
}

uint32_t data_sector_size(std::string_view mode) {
  if (same(mode, "MODE1/2048")) return 2048;
  if (same(mode, "MODE1/2352") || same(mode, "MODE2/2352")) return 2352;
  return 0;
}

// "mm:ss:ff" in sectors (75 a second); false when malformed. Each field has
// at most 6 digits, so the sum cannot overflow.
bool parse_msf(std::string_view s, uint64_t* sectors) {
  uint64_t part[3] = {0, 0, 0};
  size_t k = 0, digits = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (++digits > 6) return false;
      part[k] = part[k] * 10 + static_cast<uint64_t>(c - '0');
    } else if (c == ':' && digits > 0 && k < 2) {
      ++k;
      digits = 0;
    } else {
      return false;
    }
  }
  if (k != 2 || digits == 0) return false;
  *sectors = (part[0] * 60 + part[1]) * 75 + part[2];
  return true;
}

}  // namespace

int cue_parse(const char* text, size_t n, cue_data_track* out) {
  if (std::memchr(text, '\0', n) != nullptr) return -1;
  std::string_view all(text, n);
  if (all.size() >= 3 && all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);

  std::vector<std::string> files;
  bool found = false;  // the data track has been seen; its INDEX 01 may follow
  while (!all.empty()) {
    size_t end = all.find_first_of("\r\n");
    std::string_view line = all.substr(0, end);
    all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);

    std::string_view keyword = take_word(line);
    if (same(keyword, "FILE")) {
      if (found) break;
      std::string_view name = file_name(line);
      if (name.empty()) return -1;
      files.emplace_back(name);
    } else if (same(keyword, "TRACK")) {
      if (found) break;
      if (files.empty()) return -1;
      take_word(line);  // the number
      uint32_t size = data_sector_size(take_word(line));
      if (size == 0) continue;
      out->file = files.back();
      files.pop_back();
      out->files_before = std::move(files);
      out->sector_size = size;
      out->start = 0;
      found = true;
    } else if (same(keyword, "INDEX") && found) {
      std::string_view number = take_word(line);
      uint64_t at;
      if ((number == "01" || number == "1") && parse_msf(take_word(line), &at)) out->start = at;
    }
  }
  return found ? 0 : -1;
}
