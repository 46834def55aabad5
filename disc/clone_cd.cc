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
// Of which the new session's first pregap, which some rip tools keep.
constexpr int64_t k_session_pregap = 150;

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

// The sectors between the session before s and s's first track on the
// disc: from the lead-out of the session before, else the usual 11,400.
int64_t session_gap(const layout& l, int64_t s, int first) {
  const int64_t lead_out = l.leadout[s - 1];
  const int64_t start = disc_start(l, first);
  return lead_out != k_no_value && lead_out <= start ? start - lead_out : k_session_gap;
}

// The first track of session s, or 0.
int first_of(const layout& l, int64_t s) {
  for (int u = 1; u <= k_max_track; ++u)
    if (is_track(l, u) && l.session[u] == s) return u;
  return 0;
}

// The sectors left out before track t's session in layout k (see clone_cd.h),
// kept the sectors the .img keeps of each gap in the proven layout. False
// when the layout cannot hold the gaps.
bool left_out(const layout& l, int t, int k, int64_t kept, int64_t* gaps) {
  *gaps = 0;
  if (k == 0 || k == 2) return true;
  for (int64_t s = 2; s <= l.session[t]; ++s) {
    const int first = first_of(l, s);
    if (first == 0) continue;
    const int64_t gap = session_gap(l, s, first);
    int64_t keep = 0;
    if (k == 4) keep = k_session_pregap;
    if (k == 5) keep = kept;
    if (k == 3) {
      *gaps += k_session_gap;
    } else {
      if (keep > gap) return false;
      *gaps += gap - keep;
    }
  }
  return true;
}

// Where track t lies in layout k: its sectors in the .img, up to a later
// track or its session's lead-out. False when its start is out of range or
// the layout cannot hold it.
bool place(const layout& l, int t, int k, int64_t kept, disc_track* out) {
  const int64_t first = disc_start(l, t);
  int64_t gaps;
  if (!left_out(l, t, k, kept, &gaps)) return false;
  const int64_t at = k == 2 ? l.index1[t] : first - gaps;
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

// The sectors of each gap between sessions that an .img of img_sectors
// keeps, the same count for each, as its size proves it: the disc up to the
// last session's lead-out, less what is left out. -1 when the size proves
// no such count.
int64_t proven_kept(const layout& l, uint64_t img_sectors) {
  int64_t last = 0;
  for (int u = 1; u <= k_max_track; ++u)
    if (is_track(l, u) && l.session[u] > last) last = l.session[u];
  if (last < 1 || l.leadout[last] == k_no_value || img_sectors > UINT32_MAX) return -1;
  const int64_t missing = l.leadout[last] - static_cast<int64_t>(img_sectors);
  int64_t gaps = 0, boundaries = 0;
  for (int64_t s = 2; s <= last; ++s) {
    const int first = first_of(l, s);
    if (first == 0) continue;
    gaps += session_gap(l, s, first);
    ++boundaries;
  }
  if (boundaries == 0) return missing == 0 ? 0 : -1;
  const int64_t kept = gaps - missing;
  if (missing < 0 || kept < 0 || kept % boundaries != 0) return -1;
  return kept / boundaries;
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

int ccd_parse(const char* text, size_t n, uint64_t img_size, rip_track out[k_ccd_layouts],
              disc_refusal* why) {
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
  const int64_t kept = img_size == UINT64_MAX ? -1 : proven_kept(l, img_size / k_raw_size);
  // A layout that cannot place the track is left out of the choice (its
  // sector size 0); only when none can is the descriptor damaged: its table
  // of contents may place the track where one INDEX 1 is out of range.
  bool placed = false;
  for (int k = 0; k < k_ccd_layouts; ++k) {
    rip_track& r = out[k];
    r = rip_track{};
    if ((k == 5 && kept < 0) || !place(l, chosen, k, kept, &r.track)) {
      r.track.sector_size = 0;
      continue;
    }
    placed = true;
    r.disc_lba = r.track.first;
    r.track.first = 0;
    for (int t = 1; t <= k_max_track; ++t) {
      disc_track earlier;
      if (is_data(l, t) && is_read(l, t) && l.session[t] < l.session[chosen] &&
          place(l, t, k, kept, &earlier))
        r.earlier.push_back(earlier);
    }
  }
  if (!placed) return damaged(why);
  return 0;
}
