#include "disc/clone_cd.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "disc/descriptor_text.h"
#include "platform/ascii.h"

namespace {

constexpr int k_max_track = 99;
constexpr int64_t k_no_value = INT64_MIN;

// A decimal number (an optional '-') or "0x" and hex digits; at most 10
// digits, so that no value overflows. False when malformed.
bool parse_number(std::string_view s, int64_t* out) {
  s = text_trim(s);
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && ascii_upper(static_cast<unsigned char>(c)) >= 'A' &&
             ascii_upper(static_cast<unsigned char>(c)) <= 'F')
      d = ascii_upper(static_cast<unsigned char>(c)) - 'A' + 10;
    else
      return false;
    v = v * base + d;
  }
  *out = negative ? -v : v;
  return true;
}

// The number n of a section named "<prefix> n" (prefix in any case), or -1.
int section_number(std::string_view name, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (name.size() <= n || !text_same(name.substr(0, n), prefix)) return -1;
  int64_t v;
  if (!parse_number(name.substr(n), &v) || v < 0 || v > 0xFFFF) return -1;
  return static_cast<int>(v);
}

enum class section { other, entry, track };

struct toc_entry {
  int64_t session = 1, point = k_no_value, plba = k_no_value;
};

struct layout {
  bool seen[k_max_track + 1];  // a [TRACK n] section
  int64_t mode[k_max_track + 1];
  int64_t index0[k_max_track + 1], index1[k_max_track + 1];
  int64_t session[k_max_track + 1];
  int64_t plba[k_max_track + 1];     // by track: its start on the disc
  int64_t leadout[k_max_track + 1];  // by session
};

// The sectors between a session's lead-out and the next session's first
// track on a disc of the usual layout: lead-out, lead-in and pregap.
constexpr int64_t k_session_gap = 11400;

bool is_track(const layout& l, int t) {
  return l.mode[t] != k_no_value && l.index1[t] != k_no_value;
}

bool is_data(const layout& l, int t) { return is_track(l, t) && l.mode[t] != 0; }

bool is_read(const layout& l, int t) { return l.mode[t] == 1 || l.mode[t] == 2; }

// A track's first sector on the disc: its entry of the table of contents,
// else its INDEX 1.
int64_t disc_start(const layout& l, int t) {
  return l.plba[t] != k_no_value ? l.plba[t] : l.index1[t];
}

// Where a later track begins, its pregap included.
int64_t begins(const layout& l, int u) {
  int64_t pregap = 0;
  if (l.index0[u] != k_no_value && l.index0[u] <= l.index1[u]) pregap = l.index1[u] - l.index0[u];
  return disc_start(l, u) - pregap;
}

// The sectors left out before track t's session in layout k: 0 when they
// are stored or INDEX 1 is the .img's count.
int64_t left_out(const layout& l, int t, int k) {
  if (k == 0 || k == 2) return 0;
  int64_t gaps = 0;
  for (int64_t s = 2; s <= l.session[t]; ++s) {
    int first = 0;
    for (int u = 1; u <= k_max_track && first == 0; ++u)
      if (is_track(l, u) && l.session[u] == s) first = u;
    if (first == 0) continue;
    const int64_t lead_out = l.leadout[s - 1];
    const int64_t start = disc_start(l, first);
    gaps +=
        k == 1 && lead_out != k_no_value && lead_out <= start ? start - lead_out : k_session_gap;
  }
  return gaps;
}

// Where track t lies in layout k: its sectors in the .img, up to a later
// track or its session's lead-out. False when its start is out of range.
bool place(const layout& l, int t, int k, disc_track* out) {
  const int64_t first = disc_start(l, t);
  const int64_t at = k == 2 ? l.index1[t] : first - left_out(l, t, k);
  if (first < 0 || first > UINT32_MAX || at < 0 || at > UINT32_MAX) return false;
  int64_t end = l.leadout[l.session[t]];
  if (end != k_no_value && end <= first) end = k_no_value;
  for (int u = t + 1; u <= k_max_track; ++u) {
    if (!is_track(l, u)) continue;
    int64_t next = begins(l, u);
    if (next > first && (end == k_no_value || next < end)) end = next;
  }
  *out = disc_track{};
  out->sector_size = k_raw_size;
  out->start = static_cast<uint64_t>(at) * k_raw_size;
  out->first = static_cast<uint64_t>(first);
  if (end != k_no_value) out->count = static_cast<uint64_t>(end - first);
  return true;
}

void commit_entry(const toc_entry& e, layout* l) {
  if (e.plba == k_no_value || e.session < 1 || e.session > k_max_track) return;
  if (e.point >= 1 && e.point <= k_max_track) {
    l->session[e.point] = e.session;
    l->plba[e.point] = e.plba;
  } else if (e.point == 0xA2) {
    l->leadout[e.session] = e.plba;
  }
}

int damaged(disc_refusal* why) {
  why->why = k_refused_damaged;
  return -1;
}

}  // namespace

bool ccd_is_descriptor(const char* text, size_t n) {
  std::string_view s(text, n);
  text_skip_bom(s);
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  return s.size() >= 9 && text_same(s.substr(0, 9), "[CloneCD]");
}

int ccd_parse(const char* text, size_t n, rip_track out[k_ccd_layouts], disc_refusal* why) {
  if (!ccd_is_descriptor(text, n) || std::memchr(text, '\0', n) != nullptr) return damaged(why);
  layout l;
  for (int i = 0; i <= k_max_track; ++i) {
    l.seen[i] = false;
    l.mode[i] = l.index0[i] = l.index1[i] = l.leadout[i] = l.plba[i] = k_no_value;
    l.session[i] = 1;
  }
  std::string_view all(text, n);
  text_skip_bom(all);
  section in = section::other;
  int track = 0;
  toc_entry entry;
  while (!all.empty()) {
    std::string_view line = text_trim(text_next_line(all));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return damaged(why);
      if (in == section::entry) commit_entry(entry, &l);
      std::string_view name = text_trim(line.substr(1, line.size() - 2));
      in = section::other;
      if (section_number(name, "Entry") >= 0) {
        in = section::entry;
        entry = toc_entry{};
      } else if (int t = section_number(name, "TRACK"); t >= 0) {
        if (t < 1 || t > k_max_track) return damaged(why);
        in = section::track;
        track = t;
        l.seen[t] = true;
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || in == section::other) continue;
    std::string_view key = text_trim(line.substr(0, eq)), value = line.substr(eq + 1);
    int64_t* slot = nullptr;
    if (in == section::entry) {
      if (text_same(key, "Session"))
        slot = &entry.session;
      else if (text_same(key, "Point"))
        slot = &entry.point;
      else if (text_same(key, "PLBA"))
        slot = &entry.plba;
    } else {
      if (text_same(key, "MODE"))
        slot = &l.mode[track];
      else if (text_same(key, "INDEX 0"))
        slot = &l.index0[track];
      else if (text_same(key, "INDEX 1"))
        slot = &l.index1[track];
    }
    if (slot != nullptr && !parse_number(value, slot)) return damaged(why);
  }
  if (in == section::entry) commit_entry(entry, &l);
  // A track without its mode or its start may be the last session's: taking
  // an earlier one instead would show files the disc no longer shows.
  for (int t = 1; t <= k_max_track; ++t) {
    if (l.seen[t] && !is_track(l, t)) return damaged(why);
  }

  // The last session that holds a data track, and its first one.
  int chosen = 0;
  for (int t = 1; t <= k_max_track; ++t) {
    if (is_data(l, t) && (chosen == 0 || l.session[t] > l.session[chosen])) chosen = t;
  }
  if (chosen == 0) {
    why->why = k_refused_no_data_track;
    return -1;
  }
  if (!is_read(l, chosen)) {
    why->why = k_refused_mode;
    why->track = chosen;
    why->mode = std::to_string(l.mode[chosen]);
    return -1;
  }
  for (int k = 0; k < k_ccd_layouts; ++k) {
    rip_track& r = out[k];
    r = rip_track{};
    if (!place(l, chosen, k, &r.track)) return damaged(why);
    r.disc_lba = r.track.first;
    r.track.first = 0;
    for (int t = 1; t <= k_max_track; ++t) {
      disc_track earlier;
      if (is_data(l, t) && is_read(l, t) && l.session[t] < l.session[chosen] &&
          place(l, t, k, &earlier))
        r.earlier.push_back(earlier);
    }
  }
  return 0;
}
