#include "disc/chd_image.h"

#include <cstring>
#include <memory>
#include <new>

#include "disc/chd_codec.h"
#include "disc/chd_map.h"
#include "disc/chd_tracks.h"
#include "disc/sector.h"
#include "platform/image_file.h"
#include "platform/parallel_run.h"

namespace {

// Decoded hunks kept for the next reads: a directory's sectors, read one by
// one, then decode their hunk once.
constexpr size_t k_cache_slots = 8;
// Decoded bytes of one long read at a time (and as many compressed bytes):
// enough hunks to keep every core busy, little memory.
constexpr uint64_t k_batch_bytes = uint64_t{4} << 20;

struct segment {
  uint64_t start = 0;  // in the packed stream
  uint64_t frames = 0;
  uint32_t data_size = 0;
  uint64_t image_frame = 0;
};

struct slot {
  uint64_t hunk = UINT64_MAX;
  uint64_t used = 0;
  std::vector<uint8_t> bytes;
};

// One hunk to decode: the entry whose bytes are read (for a copy, the hunk
// it copies), the stored bytes, where the decoded bytes go.
struct job {
  chd_hunk entry;
  const uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  bool ok = false;
};

}  // namespace

struct chd_image {
  img_file* file = nullptr;
  chd_header h;
  std::vector<chd_hunk> map;
  std::vector<segment> segments;
  uint64_t size = 0;
  slot cache[k_cache_slots];
  uint64_t tick = 0;
};

namespace {

struct run {
  const chd_header* h;
  job* jobs;
};

void decode_one(void* ctx, size_t i) {
  const run& r = *static_cast<run*>(ctx);
  job& j = r.jobs[i];
  const chd_hunk& e = j.entry;
  const uint32_t n = r.h->hunk_bytes;
  if (e.kind <= 3) {
    j.ok = chd_codec_decode(r.h->codecs[e.kind], j.in, e.length, j.out, n, r.h->unit_bytes) == 0;
  } else if (e.kind == k_hunk_stored) {
    std::memcpy(j.out, j.in, n);
    j.ok = true;
  } else if (e.kind == k_hunk_zero) {
    std::memset(j.out, 0, n);
    j.ok = true;
  }
  if (j.ok && e.has_crc && chd_crc16(j.out, n) != e.crc) j.ok = false;
}

slot* cached(chd_image* c, uint64_t hunk) {
  for (slot& s : c->cache) {
    if (s.hunk == hunk) {
      s.used = ++c->tick;
      return &s;
    }
  }
  return nullptr;
}

void keep(chd_image* c, uint64_t hunk, const uint8_t* bytes) {
  slot* oldest = &c->cache[0];
  for (slot& s : c->cache) {
    if (s.used < oldest->used) oldest = &s;
  }
  oldest->hunk = UINT64_MAX;
  oldest->bytes.resize(c->h.hunk_bytes);
  std::memcpy(oldest->bytes.data(), bytes, c->h.hunk_bytes);
  oldest->hunk = hunk;
  oldest->used = ++c->tick;
}

// Makes the hunks first..last (at most a batch) readable: *at[k] points at
// hunk first + k's checked bytes, in the cache or in decoded. False when one
// of them cannot be had.
bool load(chd_image* c, uint64_t first, uint64_t last, std::vector<const uint8_t*>* at,
          std::vector<uint8_t>* decoded, std::vector<uint8_t>* stored) {
  const uint32_t n = c->h.hunk_bytes;
  const size_t count = static_cast<size_t>(last - first + 1);
  at->assign(count, nullptr);
  std::vector<job> jobs;
  std::vector<size_t> job_of;  // which hunk each job is
  uint64_t stored_bytes = 0;
  for (size_t k = 0; k < count; ++k) {
    if (slot* s = cached(c, first + k)) {
      (*at)[k] = s->bytes.data();
      continue;
    }
    chd_hunk e = c->map[static_cast<size_t>(first + k)];
    // A copy names a hunk before it that is no copy (so the map was read).
    if (e.kind == k_hunk_self) e = c->map[static_cast<size_t>(e.offset)];
    if (e.kind == k_hunk_parent) return false;
    if (e.kind != k_hunk_zero && e.length > n) return false;
    job j;
    j.entry = e;
    jobs.push_back(j);
    job_of.push_back(k);
    if (e.kind != k_hunk_zero) stored_bytes += e.length;
  }
  if (jobs.empty()) return true;
  // The file is read here, on one thread, in the map's order; only the
  // decoding runs side by side. Hunks that lie back to back in the file (as
  // a writer lays them down) are read with one call: in the page each call
  // costs about as much as reading a few MiB. The batch bounds such a run.
  decoded->resize(jobs.size() * uint64_t{n});
  stored->resize(static_cast<size_t>(stored_bytes));
  uint64_t pos = 0;
  uint64_t run_pos = 0, run_off = 0, run_len = 0;
  for (size_t k = 0; k < jobs.size(); ++k) {
    job& j = jobs[k];
    j.out = decoded->data() + k * uint64_t{n};
    if (j.entry.kind == k_hunk_zero) continue;
    j.in = stored->data() + pos;
    const uint64_t off = j.entry.offset;
    if (run_len == 0 || run_off > UINT64_MAX - run_len || off != run_off + run_len) {
      if (run_len != 0 &&
          img_read(c->file, run_off, stored->data() + run_pos, static_cast<size_t>(run_len)) != 0)
        return false;
      run_pos = pos;
      run_off = off;
      run_len = 0;
    }
    run_len += j.entry.length;
    pos += j.entry.length;
  }
  if (run_len != 0 &&
      img_read(c->file, run_off, stored->data() + run_pos, static_cast<size_t>(run_len)) != 0)
    return false;
  run r{&c->h, jobs.data()};
  if (jobs.size() == 1)
    decode_one(&r, 0);
  else
    parallel_run(jobs.size(), decode_one, &r);
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (!jobs[k].ok) return false;
    (*at)[job_of[k]] = jobs[k].out;
  }
  return true;
}

std::string shown_tag(uint32_t tag) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int k = 24; k >= 0; k -= 8) {
    uint8_t b = static_cast<uint8_t>(tag >> k);
    if (b >= 0x21 && b < 0x7F) {
      s += static_cast<char>(b);
    } else {
      s += "\\x";
      s += digits[b >> 4];
      s += digits[b & 15];
    }
  }
  return s;
}

int read_map(chd_image* c) {
  const chd_header& h = c->h;
  const uint64_t file_size = img_size(c->file);
  if (h.codecs[0] == 0) {
    const uint64_t bytes = h.hunk_count * 4;
    if (h.map_offset > file_size || bytes > file_size - h.map_offset) return k_refused_chd_short;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (img_read(c->file, h.map_offset, raw.data(), raw.size()) != 0) return k_refused_chd_short;
    chd_plain_map(h, raw.data(), &c->map);
    return 0;
  }
  uint8_t head[16];
  if (h.map_offset > file_size || file_size - h.map_offset < sizeof head)
    return k_refused_chd_short;
  if (img_read(c->file, h.map_offset, head, sizeof head) != 0) return k_refused_chd_short;
  uint64_t length = uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
  if (length > file_size - h.map_offset - sizeof head) return k_refused_chd_short;
  // A damaged length could ask for gigabytes of a large file, which the
  // stream could never use.
  if (length > chd_map_stream_cap(h.hunk_count)) length = chd_map_stream_cap(h.hunk_count);
  std::vector<uint8_t> bits(static_cast<size_t>(length));
  if (img_read(c->file, h.map_offset + sizeof head, bits.data(), bits.size()) != 0)
    return k_refused_chd_short;
  if (chd_decode_map(h, head, bits.data(), bits.size(), &c->map) != 0) return k_refused_chd_damaged;
  return 0;
}

int open_checked(img_file* f, chd_image** out, rip_track* track, disc_refusal* why) {
  why->kind = k_kind_chd;
  auto refuse = [&](int reason) {
    img_close(f);
    why->why = reason;
    return -1;
  };
  if (!chd_codecs_built()) return refuse(k_refused_chd_unbuilt);
  uint8_t raw[k_chd_header_v5];
  const uint64_t file_size = img_size(f);
  const size_t got = file_size < sizeof raw ? static_cast<size_t>(file_size) : sizeof raw;
  if (img_read(f, 0, raw, got) != 0) return refuse(k_refused_unreadable);
  std::unique_ptr<chd_image> c(new (std::nothrow) chd_image);
  if (!c) return refuse(k_refused_unreadable);
  int v = chd_read_header(raw, got, &c->h);
  if (v == 3 || v == 4) {
    why->line = v;
    return refuse(k_refused_chd_version);
  }
  if (v != 0) {
    if (c->h.version == 5 && got < sizeof raw) return refuse(k_refused_chd_short);
    return refuse(k_refused_chd_damaged);
  }
  if (c->h.has_parent) return refuse(k_refused_chd_parent);
  for (uint32_t tag : c->h.codecs) {
    if (tag != 0 && !chd_codec_known(tag)) {
      why->mode = shown_tag(tag);
      return refuse(k_refused_chd_codec);
    }
  }
  c->file = f;
  if (int r = read_map(c.get()); r != 0) {
    c->file = nullptr;
    return refuse(r);
  }
  int media;
  std::vector<chd_track> tracks;
  if (c->h.meta_offset > file_size) {
    c->file = nullptr;
    return refuse(k_refused_chd_short);
  }
  if (chd_read_tracks(f, c->h, &media, &tracks) != 0) {
    c->file = nullptr;
    return refuse(k_refused_chd_damaged);
  }
  c->file = nullptr;
  if (media == k_chd_gdrom) return refuse(k_refused_chd_gdrom);
  if (media == k_chd_hard_disk) return refuse(k_refused_chd_hard_disk);
  if (media == k_chd_laserdisc) return refuse(k_refused_chd_laserdisc);
  if (media == k_chd_unknown || tracks.empty()) return refuse(k_refused_chd_damaged);

  // The packed stream, and the data tracks in it: the last one read, those
  // before it kept for sectors its file system may name.
  const chd_track* chosen = nullptr;
  std::vector<disc_track> data;
  uint64_t packed = 0;
  for (const chd_track& t : tracks) {
    const uint32_t size = t.data_size != 0 ? t.data_size : k_raw_size;
    c->segments.push_back({packed, t.frames, size, t.image_frame});
    if (t.data) {
      chosen = &t;
      disc_track d;
      d.start = packed + t.stored_pregap * size;
      d.sector_size = size;
      d.first = t.disc_lba;
      d.count = t.frames - t.stored_pregap;
      data.push_back(d);
    }
    packed += t.frames * size;
  }
  c->size = packed;
  if (chosen == nullptr) return refuse(k_refused_no_data_track);
  if (chosen->data_size == 0) {
    why->track = chosen->number;
    why->mode = chosen->type;
    return refuse(k_refused_mode);
  }
  *track = rip_track{};
  track->track = data.back();
  track->track.first = 0;
  track->disc_lba = chosen->disc_lba;
  data.pop_back();
  track->earlier = std::move(data);
  c->file = f;
  *out = c.release();
  return 0;
}

int read_checked(chd_image* c, uint64_t off, void* buf, size_t n) {
  if (n > c->size || off > c->size - n) return -1;
  uint8_t* dst = static_cast<uint8_t*>(buf);
  const uint64_t unit = c->h.unit_bytes;
  const uint64_t frames_per_hunk = c->h.hunk_bytes / unit;
  uint64_t batch = k_batch_bytes / c->h.hunk_bytes;
  if (batch == 0) batch = 1;
  std::vector<const uint8_t*> at;
  std::vector<uint8_t> decoded, stored;
  size_t s = 0;
  while (n > 0) {
    while (s < c->segments.size() &&
           off >= c->segments[s].start + c->segments[s].frames * c->segments[s].data_size)
      ++s;
    if (s == c->segments.size()) return -1;
    const segment& g = c->segments[s];
    const uint64_t end = g.start + g.frames * g.data_size;
    const uint64_t piece = n < end - off ? n : end - off;
    // The image frames the piece covers, and their hunks.
    const uint64_t f0 = g.image_frame + (off - g.start) / g.data_size;
    const uint64_t f1 = g.image_frame + (off + piece - 1 - g.start) / g.data_size;
    uint64_t frame = f0;
    uint64_t within = (off - g.start) % g.data_size;
    uint64_t left = piece;
    for (uint64_t h0 = f0 / frames_per_hunk; h0 <= f1 / frames_per_hunk; h0 += batch) {
      uint64_t h1 = h0 + batch - 1 < f1 / frames_per_hunk ? h0 + batch - 1 : f1 / frames_per_hunk;
      if (h1 >= c->map.size() || !load(c, h0, h1, &at, &decoded, &stored)) return -1;
      for (; frame <= f1 && frame / frames_per_hunk <= h1; ++frame) {
        const uint8_t* hunk = at[static_cast<size_t>(frame / frames_per_hunk - h0)];
        const uint8_t* src = hunk + (frame % frames_per_hunk) * unit + within;
        uint64_t take = g.data_size - within < left ? g.data_size - within : left;
        std::memcpy(dst, src, static_cast<size_t>(take));
        dst += take;
        left -= take;
        within = 0;
      }
      // The last hunk of a read is where the next read most often begins.
      if (!cached(c, h1)) keep(c, h1, at.back());
    }
    off += piece;
    n -= static_cast<size_t>(piece);
  }
  return 0;
}

}  // namespace

bool chd_is(img_file* f) {
  char head[8];
  return img_read(f, 0, head, sizeof head) == 0 && std::memcmp(head, "MComprHD", 8) == 0;
}

int chd_open(img_file* f, chd_image** out, rip_track* track, disc_refusal* why) {
  // The map of a large image takes tens of MiB: a host without them refuses
  // the image as it refuses one it cannot read.
  try {
    return open_checked(f, out, track, why);
  } catch (const std::bad_alloc&) {
    img_close(f);
    why->kind = k_kind_chd;
    why->why = k_refused_unreadable;
    return -1;
  }
}

int chd_read(chd_image* c, uint64_t off, void* buf, size_t n) {
  try {
    return read_checked(c, off, buf, n);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void chd_close(chd_image* c) {
  if (c == nullptr) return;
  img_close(c->file);
  delete c;
}

uint64_t chd_size(const chd_image* c) { return c->size; }
