// chd-writer: our own CHD writer, for the tests. It writes what Debian's chdman cannot (cdzs and
// zstd hunks, any mix of codecs, a DVD CHD, a CHD made against a parent, version 3 and 4 headers)
// and damaged CHDs, from a BIN/CUE or an ISO of ours. Its hunks go through the same libraries'
// encoders (tools/chd_encode.h) and its map is the compressed form of version 5 (tools/chd_map.h);
// chdman verify and chdman extractcd accept its output wherever they read the codecs.
//
//   chd-writer (--cue DISC.cue | --iso IMAGE.iso) [options] OUT.chd
//
//   --codecs a,b,..   up to 4 codec tags (default cdlz,cdzl,cdfl for a CD; lzma,zlib for a DVD)
//   --rotate          hunk h takes codec h mod n (a mix of all), not the shortest of them
//   --store LIST      the hunks (numbers, comma-separated, or "all") stored uncompressed
//   --no-self         no hunk stored as a copy of an earlier identical one
//   --hunk-bytes N    hunk size (default 8 frames for a CD, 2 sectors for a DVD)
//   --parent P.chd    made against P: hunks equal to one of P's are references to it
//   --version 3|4     an old header (no usable data after it): to be recognised and refused
//   --map-first       the map before the hunks (chdman puts it after them)
//   --flip-map K      flips byte K of the map's bit stream (after its 16-byte header)
//   --flip-map-head K flips byte K of the map's 16-byte header
//   --flip-hunk H:K   flips byte K of hunk H's stored bytes
//   --cut N           keeps the first N bytes of the file (negative: drops the last -N)
//   --layout          prints a line a hunk: "hunk H KIND OFFSET LENGTH" (KIND a tag, none, self
//                     H, parent U)
//
// Exit status 0, or 1 with the reason on standard error.
#include <nettle/sha1.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "disc/chd_codec.h"
#include "tools/chd_encode.h"
#include "tools/chd_map.h"
#include "tools/chd_read.h"

namespace {

using bytes = std::vector<uint8_t>;
constexpr uint32_t k_frame = 2448;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "chd-writer: %s\n", why.c_str());
  std::exit(1);
}

bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put_be(uint8_t* p, uint64_t v, int n) {
  for (int k = 0; k < n; ++k) p[k] = uint8_t(v >> 8 * (n - 1 - k));
}

uint32_t tag_of(const std::string& s) {
  if (s.size() != 4) fail("a codec tag has 4 characters: " + s);
  return chd_tag(s[0], s[1], s[2], s[3]);
}

std::string tag_name(uint32_t t) { return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)}; }

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

void sha1_of(const uint8_t* p, size_t n, uint8_t* out) {
  sha1_ctx c;
  sha1_init(&c);
  sha1_update(&c, n, p);
  sha1_digest(&c, SHA1_DIGEST_SIZE, out);
}

// ---- The disc: frames of a CD from a sheet, or sectors of an ISO ----

struct disc_data {
  bytes data;                                          // hunk data, logical bytes long
  std::vector<std::pair<uint32_t, std::string>> meta;  // tag, bytes (NUL included)
};

uint32_t msf_frames(const std::string& t) {
  unsigned m = 0, s = 0, f = 0;
  if (std::sscanf(t.c_str(), "%u:%u:%u", &m, &s, &f) != 3) fail("bad time " + t);
  return (m * 60 + s) * 75 + f;
}

// Our own sheets: FILE (its name quoted or bare), TRACK with its mode, INDEX 00 / 01, PREGAP,
// POSTGAP. Each track runs from its first index to the next track's in the same file, or to the
// file's end.
disc_data cd_from_sheet(const std::string& cue_path) {
  struct track {
    std::string mode;
    size_t file;
    uint32_t first = UINT32_MAX, index1 = UINT32_MAX, pregap = 0, postgap = 0;
  };
  std::vector<std::string> files;
  std::vector<track> tracks;
  std::string dir = cue_path.substr(0, cue_path.find_last_of('/') + 1);
  bytes cue = slurp(cue_path);
  std::stringstream in(std::string(cue.begin(), cue.end()));
  for (std::string line; std::getline(in, line);) {
    std::stringstream w(line);
    std::string key;
    w >> key;
    if (key == "FILE") {
      size_t a = line.find('"'), b = line.rfind('"');
      std::string name;
      if (a != std::string::npos && b != a) {
        name = line.substr(a + 1, b - a - 1);
      } else {
        w >> name;  // a bare name, then the type word
      }
      if (name.empty()) fail("FILE without a name");
      files.push_back(dir + name);
    } else if (key == "TRACK") {
      std::string n, mode;
      w >> n >> mode;
      if (files.empty()) fail("TRACK before FILE");
      tracks.push_back({mode, files.size() - 1});
    } else if (key == "INDEX" || key == "PREGAP" || key == "POSTGAP") {
      if (tracks.empty()) fail(key + " before TRACK");
      std::string a, b;
      w >> a >> b;
      track& t = tracks.back();
      if (key == "PREGAP") t.pregap = msf_frames(a);
      if (key == "POSTGAP") t.postgap = msf_frames(a);
      if (key == "INDEX" && std::stoi(a) == 0) t.first = msf_frames(b);
      if (key == "INDEX" && std::stoi(a) == 1) {
        t.index1 = msf_frames(b);
        if (t.first == UINT32_MAX) t.first = t.index1;
      }
    }
  }
  if (tracks.empty()) fail("no track in " + cue_path);
  std::vector<bytes> file_data;
  for (const std::string& f : files) file_data.push_back(slurp(f));
  disc_data d;
  for (size_t k = 0; k < tracks.size(); ++k) {
    const track& t = tracks[k];
    struct mode_row {
      const char* sheet;
      const char* chd;
      uint32_t size;
    };
    static const mode_row modes[] = {{"AUDIO", "AUDIO", 2352},
                                     {"MODE1/2352", "MODE1_RAW", 2352},
                                     {"MODE2/2352", "MODE2_RAW", 2352},
                                     {"MODE1/2048", "MODE1", 2048},
                                     {"MODE2/2336", "MODE2", 2336}};
    const mode_row* m = nullptr;
    for (const mode_row& r : modes)
      if (t.mode == r.sheet) m = &r;
    if (m == nullptr) fail("track mode not written: " + t.mode);
    const bytes& f = file_data[t.file];
    uint64_t from = uint64_t(t.first) * m->size;
    uint64_t to = k + 1 < tracks.size() && tracks[k + 1].file == t.file
                      ? uint64_t(tracks[k + 1].first) * m->size
                      : f.size();
    if (from > to || to > f.size() || (to - from) % m->size != 0)
      fail("track " + std::to_string(k + 1) + " does not fit its file");
    const uint32_t frames = uint32_t((to - from) / m->size);
    const bool audio = m->size == 2352 && std::strcmp(m->chd, "AUDIO") == 0;
    for (uint32_t n = 0; n < frames; ++n) {
      size_t at = d.data.size();
      d.data.resize(at + k_frame, 0);
      std::memcpy(&d.data[at], &f[from + uint64_t(n) * m->size], m->size);
      // A CD CHD holds audio samples big-endian.
      if (audio)
        for (size_t i = 0; i < 2352; i += 2) std::swap(d.data[at + i], d.data[at + i + 1]);
    }
    d.data.resize(d.data.size() + (4 - frames % 4) % 4 * k_frame, 0);
    const uint32_t stored_gap = t.index1 - t.first;
    const uint32_t pregap = stored_gap != 0 ? stored_gap : t.pregap;
    std::string pgtype = stored_gap != 0 ? std::string("V") + m->chd : "MODE1";
    char text[256];
    std::snprintf(text, sizeof text,
                  "TRACK:%zu TYPE:%s SUBTYPE:NONE FRAMES:%u PREGAP:%u PGTYPE:%s PGSUB:NONE "
                  "POSTGAP:%u",
                  k + 1, m->chd, frames, pregap, pgtype.c_str(), t.postgap);
    d.meta.emplace_back(chd_tag('C', 'H', 'T', '2'), std::string(text) + '\0');
  }
  return d;
}

disc_data dvd_from_iso(const std::string& path) {
  disc_data d;
  d.data = slurp(path);
  if (d.data.empty() || d.data.size() % 2048 != 0) fail("an ISO is whole 2048-byte sectors");
  d.meta.emplace_back(chd_tag('D', 'V', 'D', ' '), std::string(1, '\0'));
  return d;
}

// ---- Options ----

struct options {
  std::string cue, iso, out, parent;
  std::vector<uint32_t> codecs;
  bool rotate = false, self = true, map_first = false, layout = false, store_all = false;
  std::vector<uint32_t> store;
  uint32_t hunk_bytes = 0;
  int version = 5;
  std::vector<long long> flip_map, flip_map_head;
  std::vector<std::pair<uint32_t, uint32_t>> flip_hunk;
  bool cut_set = false;
  long long cut = 0;
};

options parse(int argc, char** argv) {
  options o;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) fail(a + " needs a value");
      return argv[++k];
    };
    if (a == "--cue")
      o.cue = value();
    else if (a == "--iso")
      o.iso = value();
    else if (a == "--codecs") {
      for (const std::string& t : split(value(), ',')) o.codecs.push_back(tag_of(t));
    } else if (a == "--rotate")
      o.rotate = true;
    else if (a == "--store") {
      std::string v = value();
      if (v == "all") o.store_all = true;
      for (const std::string& n : split(v, ','))
        if (n != "all") o.store.push_back(uint32_t(std::stoul(n)));
    } else if (a == "--no-self")
      o.self = false;
    else if (a == "--hunk-bytes")
      o.hunk_bytes = uint32_t(std::stoul(value()));
    else if (a == "--parent")
      o.parent = value();
    else if (a == "--version")
      o.version = std::stoi(value());
    else if (a == "--map-first")
      o.map_first = true;
    else if (a == "--flip-map")
      o.flip_map.push_back(std::stoll(value()));
    else if (a == "--flip-map-head")
      o.flip_map_head.push_back(std::stoll(value()));
    else if (a == "--flip-hunk") {
      std::vector<std::string> p = split(value(), ':');
      if (p.size() != 2) fail("--flip-hunk H:K");
      o.flip_hunk.emplace_back(uint32_t(std::stoul(p[0])), uint32_t(std::stoul(p[1])));
    } else if (a == "--cut")
      o.cut_set = true, o.cut = std::stoll(value());
    else if (a == "--layout")
      o.layout = true;
    else if (!a.empty() && a[0] != '-' && o.out.empty())
      o.out = a;
    else
      fail("unknown argument " + a);
  }
  if (o.out.empty() || o.cue.empty() == o.iso.empty()) fail("give --cue or --iso, and OUT.chd");
  if (o.codecs.size() > 4) fail("at most 4 codecs");
  if (o.version != 3 && o.version != 4 && o.version != 5) fail("version 3, 4 or 5");
  return o;
}

// ---- Writing ----

struct hunk_out {
  chd_map_entry entry;
  bytes stored;  // compressed or uncompressed bytes; empty for references
};

// The overall SHA-1: of the data's SHA-1, then of each checksummed metadata entry's tag and SHA-1,
// those 24-byte records in sorted order.
void overall_sha1(const uint8_t* raw_sha1, const disc_data& d, uint8_t* out) {
  std::vector<std::string> recs;
  for (const auto& [tag, text] : d.meta) {
    uint8_t r[24];
    put_be(r, tag, 4);
    sha1_of(reinterpret_cast<const uint8_t*>(text.data()), text.size(), r + 4);
    recs.emplace_back(reinterpret_cast<char*>(r), 24);
  }
  std::sort(recs.begin(), recs.end());
  std::string all(reinterpret_cast<const char*>(raw_sha1), 20);
  for (const std::string& r : recs) all += r;
  sha1_of(reinterpret_cast<const uint8_t*>(all.data()), all.size(), out);
}

bytes metadata_block(const disc_data& d, uint64_t at) {
  bytes out;
  for (size_t k = 0; k < d.meta.size(); ++k) {
    const std::string& text = d.meta[k].second;
    size_t here = out.size();
    out.resize(here + 16 + text.size());
    put_be(&out[here], d.meta[k].first, 4);
    put_be(&out[here + 4], uint64_t(0x01) << 24 | text.size(), 4);  // 0x01: in the SHA-1
    uint64_t next = k + 1 < d.meta.size() ? at + out.size() : 0;
    put_be(&out[here + 8], next, 8);
    std::memcpy(&out[here + 16], text.data(), text.size());
  }
  return out;
}

bytes old_header(int version, const disc_data& d, uint32_t hunk_bytes) {
  // Version 3 (120 bytes) and 4 (108): tag, length, version, flags, compression, hunk count,
  // logical bytes, metadata offset, then (3) MD5s, hunk bytes, SHA-1s or (4) hunk bytes, SHA-1s.
  bytes h(version == 3 ? 120 : 108, 0);
  std::memcpy(h.data(), "MComprHD", 8);
  put_be(&h[8], h.size(), 4);
  put_be(&h[12], uint64_t(version), 4);
  put_be(&h[24], (d.data.size() + hunk_bytes - 1) / hunk_bytes, 4);
  put_be(&h[28], d.data.size(), 8);
  put_be(&h[version == 3 ? 76 : 44], hunk_bytes, 4);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  options o = parse(argc, argv);
  const bool cd = !o.cue.empty();
  disc_data d = cd ? cd_from_sheet(o.cue) : dvd_from_iso(o.iso);
  const uint32_t unit = cd ? k_frame : 2048;
  const uint32_t hunk_bytes = o.hunk_bytes != 0 ? o.hunk_bytes : cd ? 8 * k_frame : 2 * 2048;
  if (hunk_bytes % unit != 0) fail("the hunk size is a multiple of the unit size");
  if (o.codecs.empty())
    o.codecs = cd ? std::vector<uint32_t>{chd_tag('c', 'd', 'l', 'z'), chd_tag('c', 'd', 'z', 'l'),
                                          chd_tag('c', 'd', 'f', 'l')}
                  : std::vector<uint32_t>{chd_tag('l', 'z', 'm', 'a'), chd_tag('z', 'l', 'i', 'b')};
  for (uint32_t c : o.codecs)
    if (!chd_codec_known(c)) fail("codec not known: " + tag_name(c));

  const uint64_t logical = d.data.size();
  const uint32_t hunks = uint32_t((logical + hunk_bytes - 1) / hunk_bytes);
  // The SHA-1s are of the logical bytes; the last hunk is then filled out with zeros, in place (a
  // whole disc is held once).
  uint8_t raw_sha1[20], sha1[20];
  sha1_of(d.data.data(), d.data.size(), raw_sha1);
  overall_sha1(raw_sha1, d, sha1);
  bytes& data = d.data;
  data.resize(size_t(hunks) * hunk_bytes, 0);
  auto hunk_at = [&](uint32_t h) { return data.data() + size_t(h) * hunk_bytes; };

  if (o.version != 5) {
    // Header, a map of 16-byte entries (offset 8, CRC-32 4, length 3, flags 1: 2 for a hunk
    // stored uncompressed) with the end-of-list cookie after it, the hunks, the metadata: enough
    // for chdman to read it and for our reader to refuse it.
    bytes h = old_header(o.version, d, hunk_bytes);
    uint64_t at = h.size() + uint64_t(hunks) * 16 + 16;
    for (uint32_t k = 0; k < hunks; ++k) {
      uint8_t e[16] = {};
      put_be(e, at + uint64_t(k) * hunk_bytes, 8);
      put_be(e + 8, crc32(0, hunk_at(k), hunk_bytes), 4);
      put_be(e + 12, hunk_bytes & 0xFFFF, 2);
      e[14] = uint8_t(hunk_bytes >> 16);
      e[15] = 2;
      h.insert(h.end(), e, e + 16);
    }
    const char cookie[16] = "EndOfListCookie";
    h.insert(h.end(), cookie, cookie + 16);
    h.insert(h.end(), data.begin(), data.end());
    put_be(&h[20], 0, 4);  // no compression
    put_be(&h[36], h.size(), 8);
    bytes m = metadata_block(d, h.size());
    h.insert(h.end(), m.begin(), m.end());
    std::ofstream out(o.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
    return out ? 0 : 1;
  }

  chd_whole parent;
  std::unordered_multimap<size_t, uint32_t> parent_hunks;
  if (!o.parent.empty()) {
    std::string why = chd_read_whole(o.parent, &parent);
    if (!why.empty()) fail("parent " + o.parent + ": " + why);
    if (parent.hunk_bytes != hunk_bytes || parent.unit_bytes != unit)
      fail("the parent's hunk and unit sizes differ");
    for (uint32_t h = 0; h < parent.data.size() / hunk_bytes; ++h)
      parent_hunks.emplace(
          std::hash<std::string_view>{}(std::string_view(
              reinterpret_cast<const char*>(&parent.data[size_t(h) * hunk_bytes]), hunk_bytes)),
          h);
  }

  // What each hunk is: a reference (to the parent, or to an earlier identical hunk), stored, or
  // compressed; the compression runs on several cores.
  std::vector<hunk_out> out(hunks);
  std::unordered_multimap<size_t, uint32_t> seen;
  std::vector<uint32_t> to_compress;
  for (uint32_t h = 0; h < hunks; ++h) {
    const uint8_t* p = hunk_at(h);
    std::string_view v(reinterpret_cast<const char*>(p), hunk_bytes);
    size_t key = std::hash<std::string_view>{}(v);
    chd_map_entry& e = out[h].entry;
    bool done = false;
    if (!o.parent.empty()) {
      uint64_t units = hunk_bytes / unit;
      if (size_t(h) * hunk_bytes < parent.data.size() &&
          std::memcmp(&parent.data[size_t(h) * hunk_bytes], p, hunk_bytes) == 0) {
        e.kind = chd_parent, e.offset = h * units, done = true;
      } else {
        auto [a, b] = parent_hunks.equal_range(key);
        for (; a != b && !done; ++a)
          if (std::memcmp(&parent.data[size_t(a->second) * hunk_bytes], p, hunk_bytes) == 0)
            e.kind = chd_parent, e.offset = a->second * units, done = true;
      }
    }
    if (!done && o.self) {
      auto [a, b] = seen.equal_range(key);
      for (; a != b && !done; ++a)
        if (std::memcmp(hunk_at(a->second), p, hunk_bytes) == 0)
          e.kind = chd_self, e.offset = a->second, done = true;
    }
    if (done) continue;
    seen.emplace(key, h);
    if (o.store_all || std::find(o.store.begin(), o.store.end(), h) != o.store.end()) {
      e.kind = chd_uncompressed;
      out[h].stored.assign(p, p + hunk_bytes);
    } else {
      to_compress.push_back(h);
    }
    e.crc = chd_crc16(p, hunk_bytes);
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next++) < to_compress.size();) {
      uint32_t h = to_compress[i];
      hunk_out& r = out[h];
      bytes best;
      uint8_t best_kind = chd_uncompressed;
      for (size_t c = 0; c < o.codecs.size(); ++c) {
        if (o.rotate && c != h % o.codecs.size()) continue;
        bytes b = chd_encode_hunk(o.codecs[c], hunk_at(h), hunk_bytes, unit);
        if (b.empty() && o.rotate) failed = true;
        if (!b.empty() && b.size() < hunk_bytes && (best.empty() || b.size() < best.size()))
          best = std::move(b), best_kind = uint8_t(c);
      }
      r.entry.kind = best_kind;
      if (best_kind == chd_uncompressed)
        r.stored.assign(hunk_at(h), hunk_at(h) + hunk_bytes);
      else
        r.stored = std::move(best);
    }
  };
  std::vector<std::thread> pool;
  unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  for (unsigned k = 0; k < cores; ++k) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  if (failed) fail("a hunk the rotation gives a codec does not fit it");

  // The file: header, metadata, then the hunks and the map (or the map, then the hunks), written
  // piece by piece from where they are.
  bytes head(124, 0);
  bytes meta = metadata_block(d, 124);
  head.insert(head.end(), meta.begin(), meta.end());
  uint64_t stored_bytes = 0;
  for (const hunk_out& r : out) stored_bytes += r.stored.size();
  auto lay_hunks = [&](uint64_t at) {
    for (hunk_out& r : out)
      if (!r.stored.empty())
        r.entry.offset = at, r.entry.length = uint32_t(r.stored.size()), at += r.stored.size();
  };
  auto entries = [&] {
    std::vector<chd_map_entry> m;
    for (const hunk_out& r : out) m.push_back(r.entry);
    return m;
  };
  uint64_t map_at = 0;
  if (o.map_first) {
    // The map's size does not depend on where the hunks start, only on their lengths.
    lay_hunks(head.size());
    map_at = head.size();
    lay_hunks(map_at + chd_map_encode(entries(), hunk_bytes, unit).size());
  } else {
    lay_hunks(head.size());
    map_at = head.size() + stored_bytes;
  }
  bytes map = chd_map_encode(entries(), hunk_bytes, unit);
  if (map.empty()) fail("the map cannot be written");
  std::vector<bytes*> pieces{&head};
  if (o.map_first) pieces.push_back(&map);
  for (hunk_out& r : out)
    if (!r.stored.empty()) pieces.push_back(&r.stored);
  if (!o.map_first) pieces.push_back(&map);

  std::memcpy(head.data(), "MComprHD", 8);
  put_be(&head[8], 124, 4);
  put_be(&head[12], 5, 4);
  for (size_t c = 0; c < o.codecs.size(); ++c) put_be(&head[16 + 4 * c], o.codecs[c], 4);
  put_be(&head[32], logical, 8);
  put_be(&head[40], map_at, 8);
  put_be(&head[48], meta.empty() ? 0 : 124, 8);
  put_be(&head[56], hunk_bytes, 4);
  put_be(&head[60], unit, 4);
  std::memcpy(&head[64], raw_sha1, 20);
  std::memcpy(&head[84], sha1, 20);
  if (!o.parent.empty()) std::memcpy(&head[104], parent.sha1, 20);

  // Damage, last, so that everything above describes the whole file.
  uint64_t total = 0;
  for (const bytes* b : pieces) total += b->size();
  auto flip = [&](uint64_t at, const char* what) {
    for (bytes* b : pieces) {
      if (at < b->size()) {
        (*b)[at] ^= 0xFF;
        return;
      }
      at -= b->size();
    }
    fail(std::string(what) + " beyond the file");
  };
  for (long long k : o.flip_map_head) flip(map_at + uint64_t(k), "--flip-map-head");
  for (long long k : o.flip_map) flip(map_at + 16 + uint64_t(k), "--flip-map");
  for (auto [h, k] : o.flip_hunk) {
    if (h >= hunks || out[h].stored.empty() || k >= out[h].stored.size())
      fail("--flip-hunk: hunk " + std::to_string(h) + " has no stored byte " + std::to_string(k));
    out[h].stored[k] ^= 0xFF;
  }
  uint64_t keep = total;
  if (o.cut_set) {
    long long k = o.cut >= 0 ? o.cut : (long long)total + o.cut;
    if (k < 0 || uint64_t(k) > total) fail("--cut beyond the file");
    keep = uint64_t(k);
  }
  if (o.layout) {
    for (uint32_t h = 0; h < hunks; ++h) {
      const chd_map_entry& e = out[h].entry;
      std::string kind = e.kind < 4                   ? tag_name(o.codecs[e.kind])
                         : e.kind == chd_uncompressed ? "none"
                         : e.kind == chd_self         ? "self " + std::to_string(e.offset)
                                                      : "parent " + std::to_string(e.offset);
      std::printf("hunk %u %s %llu %u\n", h, kind.c_str(),
                  (unsigned long long)(e.kind <= chd_uncompressed ? e.offset : 0), e.length);
    }
  }
  std::ofstream f(o.out, std::ios::binary);
  for (const bytes* b : pieces) {
    size_t n = size_t(std::min<uint64_t>(keep, b->size()));
    f.write(reinterpret_cast<const char*>(b->data()), std::streamsize(n));
    keep -= n;
  }
  f.close();
  if (!f) fail("cannot write " + o.out);
  return 0;
}
