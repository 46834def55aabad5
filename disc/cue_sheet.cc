#include "disc/cue_sheet.h"

#include <cstring>
#include <string_view>

#include "disc/descriptor_text.h"
#include "platform/ascii.h"

namespace {

// The first blank-separated word of s; s keeps what follows it.
std::string_view take_word(std::string_view& s) {
  s = text_trim(s);
  size_t end = 0;
  while (end < s.size() && !text_is_blank(s[end])) ++end;
  std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  return w;
}

bool is_file_type(std::string_view w) {
  return text_same(w, "BINARY") || text_same(w, "MOTOROLA") || text_same(w, "WAVE") ||
         text_same(w, "AIFF") || text_same(w, "MP3");
}

// The name of a FILE line's rest: quoted up to the closing quote, or bare up
// to a trailing type word. Empty when there is none, and for a bare name
// followed by a word that is no type ("t2.bin AUDIO"): no file of that whole
// name is what the sheet meant.
std::string_view file_name(std::string_view rest) {
  rest = text_trim(rest);
  if (!rest.empty() && rest.front() == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return {};
    return rest.substr(1, close - 1);
  }
  size_t last_blank = rest.find_last_of(" \t");
  if (last_blank == std::string_view::npos) return rest;
  if (!is_file_type(rest.substr(last_blank + 1))) return {};
  return text_trim(rest.substr(0, last_blank));
}

// Sector size of a track mode, for counting the sectors of the files before
// the data track; 0 for a word that is no mode.
uint32_t mode_sector_size(std::string_view mode) {
  if (text_same(mode, "AUDIO") || text_same(mode, "MODE1/2352") || text_same(mode, "MODE2/2352") ||
      text_same(mode, "CDI/2352"))
    return 2352;
  if (text_same(mode, "MODE1/2048") || text_same(mode, "MODE2/2048")) return 2048;
  if (text_same(mode, "MODE2/2336") || text_same(mode, "CDI/2336")) return 2336;
  if (text_same(mode, "MODE2/2324")) return 2324;
  if (text_same(mode, "CDG")) return 2448;
  return 0;
}

// The modes of audio tracks, which hold no file system.
bool is_audio_mode(std::string_view mode) {
  return text_same(mode, "AUDIO") || text_same(mode, "CDG");
}

// The modes whose file system is read here.
uint32_t data_sector_size(std::string_view mode) {
  if (text_same(mode, "MODE1/2048") || text_same(mode, "MODE2/2048")) return 2048;
  if (text_same(mode, "MODE1/2352") || text_same(mode, "MODE2/2352")) return 2352;
  if (text_same(mode, "MODE2/2336")) return 2336;
  return 0;
}

// "mm:ss:ff" in sectors (75 a second); false when malformed or out of range
// (seconds 0-59, frames 0-74). Minutes have at most 6 digits, so the sum
// cannot overflow.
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
  if (k != 2 || digits == 0 || part[1] > 59 || part[2] > 74) return false;
  *sectors = (part[0] * 60 + part[1]) * 75 + part[2];
  return true;
}

// A session number of at most 2 digits; 0 when malformed.
unsigned parse_session(std::string_view s) {
  if (s.empty() || s.size() > 2) return 0;
  unsigned n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

constexpr uint64_t k_first_lead_out = 6750;  // 90 s after the first session
constexpr uint64_t k_later_lead_out = 2250;  // 30 s after a later one
constexpr uint64_t k_lead_in = 4500;         // 60 s
constexpr uint64_t k_session_pregap = 150;   // 2 s before a session's first track

// One track while the sheet is read.
struct track_state {
  size_t file = 0;
  uint32_t data_size = 0;  // 0 for a track whose file system is not read
  bool audio = false;
  std::string_view number, mode;  // as the TRACK line writes them
  unsigned session = 1;
  bool opens_session = false;  // the first track after a session change
  uint64_t session_gap = 0;    // lead-out and lead-in before it, when it opens one
  bool stated_pregap = false;  // REM PREGAP before it
  uint64_t rem_pregap = 0;
  bool index0 = false;  // its pregap is in its file
  uint64_t pregap = 0, postgap = 0, index0_at = 0, index1 = 0;
};

}  // namespace

bool cue_valid_utf8(const char* text, size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t min, cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (len > n - i) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += len;
  }
  return true;
}

int cue_parse(const char* text, size_t n, cue_data_track* out, disc_refusal* why) {
  *why = disc_refusal{};
  if (std::memchr(text, '\0', n) != nullptr) {
    why->why = k_refused_not_image;
    return -1;
  }
  std::string_view all(text, n);
  const bool bom = text_skip_bom(all);
  bool beyond_ascii = false;
  for (char c : all) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
  const bool utf8 = bom || (beyond_ascii && cue_valid_utf8(all.data(), all.size()));

  std::vector<cue_file> files;
  std::vector<track_state> tracks;
  unsigned session = 1;
  bool session_changed = false;
  bool stated_lead_out = false, stated_lead_in = false, stated_pregap = false;
  uint64_t lead_out = 0, lead_in = 0, rem_pregap = 0;
  bool first_session_ended = false;
  // Lines are counted as an editor shows them: CRLF ends one line.
  int line_number = 0;
  char ended_by = 0;
  auto malformed = [&] {
    why->why = k_refused_sheet_line;
    why->kind = k_kind_cue;
    why->line = line_number;
    return -1;
  };
  while (!all.empty()) {
    std::string_view line = text_next_line(all);
    const char* after = line.data() + line.size();
    const char end = after < text + n ? *after : 0;
    if (!(line.empty() && ended_by == '\r' && end == '\n')) ++line_number;
    ended_by = end;

    std::string_view keyword = take_word(line);
    uint64_t at;
    if (text_same(keyword, "FILE")) {
      if (files.size() == k_cue_max_files) return malformed();
      std::string_view name = file_name(line);
      if (name.empty()) return malformed();
      files.push_back(cue_file{std::string(name), 0, line_number});
    } else if (text_same(keyword, "TRACK")) {
      if (files.empty() || tracks.size() == k_cue_max_tracks) return malformed();
      track_state t;
      t.number = take_word(line);
      t.mode = take_word(line);
      if (mode_sector_size(t.mode) == 0) return malformed();
      t.file = files.size() - 1;
      t.data_size = data_sector_size(t.mode);
      t.audio = is_audio_mode(t.mode);
      t.session = session;
      if (files.back().sector_size == 0) files.back().sector_size = mode_sector_size(t.mode);
      if (session_changed && !tracks.empty()) {
        t.opens_session = true;
        t.session_gap =
            (stated_lead_out ? lead_out
                             : (first_session_ended ? k_later_lead_out : k_first_lead_out)) +
            (stated_lead_in ? lead_in : k_lead_in);
        t.stated_pregap = stated_pregap;
        t.rem_pregap = rem_pregap;
        first_session_ended = true;
      }
      session_changed = stated_lead_out = stated_lead_in = stated_pregap = false;
      tracks.push_back(t);
    } else if (text_same(keyword, "INDEX") && !tracks.empty()) {
      std::string_view number = take_word(line);
      if (!parse_msf(take_word(line), &at)) return malformed();
      if (number == "01" || number == "1") tracks.back().index1 = at;
      if (number == "00" || number == "0") {
        tracks.back().index0 = true;
        tracks.back().index0_at = at;
      }
    } else if (text_same(keyword, "PREGAP") && !tracks.empty()) {
      if (!parse_msf(take_word(line), &at)) return malformed();
      tracks.back().pregap = at;
    } else if (text_same(keyword, "POSTGAP") && !tracks.empty()) {
      if (!parse_msf(take_word(line), &at)) return malformed();
      tracks.back().postgap = at;
    } else if (text_same(keyword, "REM")) {
      std::string_view what = take_word(line);
      const bool timed =
          text_same(what, "LEAD-OUT") || text_same(what, "LEAD-IN") || text_same(what, "PREGAP");
      if (timed && !parse_msf(take_word(line), &at)) return malformed();
      if (text_same(what, "SESSION")) {
        unsigned s = parse_session(take_word(line));
        if (s > session) {
          session = s;
          session_changed = true;
        }
      } else if (text_same(what, "LEAD-OUT")) {
        stated_lead_out = true, lead_out = at;
      } else if (text_same(what, "LEAD-IN")) {
        stated_lead_in = true, lead_in = at;
      } else if (text_same(what, "PREGAP")) {
        stated_pregap = true, rem_pregap = at;
      }
    }
  }
  if (files.empty()) {
    why->why = k_refused_not_image;
    return -1;
  }
  why->kind = k_kind_cue;

  // The last session with a data track, and its first one, which must be
  // read: an older session would show files the disc no longer shows.
  const track_state* chosen = nullptr;
  for (const track_state& t : tracks) {
    if (!t.audio && (chosen == nullptr || t.session > chosen->session)) chosen = &t;
  }
  if (chosen == nullptr) {
    why->why = k_refused_no_data_track;
    return -1;
  }
  if (chosen->data_size == 0) {
    why->why = k_refused_mode;
    why->mode = std::string(chosen->mode);
    unsigned number = parse_session(chosen->number);  // two digits, as a track's
    why->track = number != 0 ? static_cast<int>(number) : static_cast<int>(chosen - &tracks[0]) + 1;
    return -1;
  }
  // The sectors before a track's INDEX 01 on the disc that no file holds.
  auto gaps_before = [&](const track_state* target) {
    uint64_t gaps = 0;
    for (const track_state& t : tracks) {
      if (t.opens_session) {
        gaps += t.session_gap;
        if (t.stated_pregap) {
          gaps += t.rem_pregap;
        } else if (!t.index0 && t.pregap == 0) {
          gaps += k_session_pregap;
        }
      }
      gaps += t.pregap;
      if (&t == target) break;
      gaps += t.postgap;
    }
    return gaps;
  };
  std::vector<cue_earlier_track> earlier;
  for (size_t k = 0; k < tracks.size(); ++k) {
    const track_state& t = tracks[k];
    if (t.data_size == 0 || t.session >= chosen->session) continue;
    cue_earlier_track e;
    e.file = t.file;
    e.sector_size = t.data_size;
    e.start = t.index1;
    e.gaps = gaps_before(&t);
    // Its sectors end where the next track of its file begins, its pregap
    // included.
    if (k + 1 < tracks.size() && tracks[k + 1].file == t.file) {
      const track_state& next = tracks[k + 1];
      const uint64_t begins = next.index0 ? next.index0_at : next.index1;
      if (begins > t.index1) e.count = begins - t.index1;
    }
    earlier.push_back(e);
  }
  const uint64_t gaps = gaps_before(chosen);
  for (cue_file& f : files) {
    if (f.sector_size == 0) f.sector_size = 2352;
  }
  out->files = std::move(files);
  out->file = chosen->file;
  out->sector_size = chosen->data_size;
  out->start = chosen->index1;
  out->gaps = gaps;
  out->utf8 = utf8;
  out->earlier = std::move(earlier);
  return 0;
}

int cue_name_parts(std::string_view name, size_t max_len, bool colon_is_byte,
                   std::vector<std::string>* parts) {
  parts->clear();
  if (name.empty() || name.size() > max_len) return -1;
  bool whole_path = name.front() == '/' || name.front() == '\\';
  if (name.size() >= 2 && ascii_is_letter(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    whole_path = true;
    name.remove_prefix(2);
  }
  while (!name.empty()) {
    size_t end = name.find_first_of("/\\");
    std::string_view part = name.substr(0, end);
    name.remove_prefix(end == std::string_view::npos ? name.size() : end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return -1;
    parts->emplace_back(part);
  }
  if (parts->empty()) return -1;
  if (whole_path) parts->erase(parts->begin(), parts->end() - 1);
  for (const std::string& part : *parts) {
    for (char c : part) {
      if ((c == ':' && !colon_is_byte) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return -1;
    }
  }
  return 0;
}
