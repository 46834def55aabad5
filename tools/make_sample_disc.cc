// make-sample-disc: writes a folder that looks like the root of a game disc,
// with voice files that hold synthetic but audible voices. Deterministic: the
// same options give the same bytes on every host (integer arithmetic only).
//
//   make-sample-disc DIR
//       (DIR is made, with its parents, when it does not exist)
//       the small sample disc: INTER01.SND, INTER02.SND, INTER03.SND and
//       LAST.SND with a few voices each, and TITLE.SND, which is no voice file.
//   make-sample-disc DIR --files N --min-size BYTES --max-size BYTES
//                    [--record-at FRACTION] [--voices V] [--manifest FILE]
//                    [--last-lead BYTES [--last-size BYTES] [--last-voices V]]
//       N voice files (INTER01.SND ... and LAST.SND last, N at most 100) whose
//       sizes spread evenly from min to max. The record sits at FRACTION of
//       each file (0 = the start, 0.75 = three quarters in), the voices fill
//       the rest. With --last-lead, LAST.SND holds that many bytes of other
//       data before its record, then its record and V voices in its share
//       (or in --last-size bytes).
//       The manifest lists each voice: file, byte offset, byte count, rate.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/snd_writer.h"

namespace {

// A parabola per half period: a sine to within a few per cent, in integers.
int32_t sine(uint32_t phase16) {
  uint32_t p = phase16 & 0xFFFF;
  int32_t q = static_cast<int32_t>(p & 0x7FFF);
  int32_t v = (q * (32768 - q)) >> 13;  // 0 .. 32768
  return p < 0x8000 ? v : -v;
}

struct rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
};

// One voice of n samples at rate: a glide from f0 to f1 Hz, or a vowel-like
// buzz of a few harmonics with a slow vibrato, faded in and out.
std::vector<int16_t> voice(uint32_t n, int32_t rate, int kind, uint32_t f0, uint32_t f1) {
  std::vector<int16_t> s(n);
  uint64_t phase = 0;                                 // 16.16 fixed point of a 65536-step period
  uint32_t fade = static_cast<uint32_t>(rate / 100);  // 10 ms
  for (uint32_t i = 0; i < n; ++i) {
    int64_t f = f0 + (int64_t{f1} - f0) * i / n;  // the glide
    if (kind == 1) f += (sine(static_cast<uint32_t>(i * 6 * 65536ull / rate)) * 4) >> 15;
    phase += (static_cast<uint64_t>(f) << 32) / static_cast<uint64_t>(rate);
    uint32_t ph = static_cast<uint32_t>(phase >> 16);
    int32_t v;
    if (kind == 0) {
      v = sine(ph) / 2;
    } else {
      // Harmonics weighted like an open vowel.
      v = (sine(ph) * 5 + sine(ph * 2) * 4 + sine(ph * 3) * 3 + sine(ph * 5) * 2) / 28;
    }
    uint32_t edge = i < n - i ? i : n - i;
    if (edge < fade) v = static_cast<int32_t>(int64_t{v} * edge / fade);
    s[i] = static_cast<int16_t>(v);
  }
  return s;
}

std::vector<std::vector<int16_t>> voices_for(int file, int count, int32_t rate,
                                             uint64_t total_samples) {
  std::vector<std::vector<int16_t>> vs;
  for (int k = 0; k < count; ++k) {
    uint32_t n = total_samples
                     ? static_cast<uint32_t>(total_samples / count)
                     : static_cast<uint32_t>(rate * (200 + 100 * ((file + k) % 5)) / 1000);
    uint32_t f0 = 180 + 40 * static_cast<uint32_t>((file * 3 + k) % 7);
    uint32_t f1 = (k % 2) ? f0 * 2 : f0 * 3 / 4 + 60;
    vs.push_back(voice(n, rate, (file + k) % 2, f0, f1));
  }
  return vs;
}

void noise(bytes& b, size_t from, size_t to, uint64_t seed) {
  rng r{seed};
  for (size_t i = from; i < to; ++i) b[i] = static_cast<uint8_t>(r.next() >> 8);
}

struct made {
  bytes file;
  std::vector<std::pair<size_t, size_t>> voice_ranges;  // file offset, bytes
};

// A voice file: noise, the record at record_at, the voices, a little noise.
made voice_file(const std::vector<std::vector<int16_t>>& voices, uint32_t record_at, uint32_t tail,
                uint64_t seed) {
  snd_layout layout;
  layout.record_at = record_at / 4 * 4;
  layout.gap = 2;
  layout.tail = tail;
  made m{snd_file(voices, layout), {}};
  size_t at = layout.record_at + 78 + 32 * voices.size() + layout.gap;
  for (const auto& v : voices) {
    m.voice_ranges.push_back({at, 2 * v.size()});
    at += 2 * v.size();
  }
  noise(m.file, 0, layout.record_at, seed);
  noise(m.file, at, m.file.size(), seed + 1);
  return m;
}

bool save(const std::string& dir, const std::string& name, const bytes& b) {
  if (!write_bytes(dir + "/" + name, b)) {
    std::fprintf(stderr, "make-sample-disc: cannot write %s/%s\n", dir.c_str(), name.c_str());
    return false;
  }
  return true;
}

std::string file_name(int i, int n) {
  if (i == n - 1) return "LAST.SND";
  char name[32];
  std::snprintf(name, sizeof name, "INTER%02d.SND", i + 1);
  return name;
}

const char k_usage[] =
    "usage: make-sample-disc DIR [--files N --min-size BYTES --max-size BYTES\n"
    "                            [--record-at FRACTION] [--voices V] [--manifest FILE]\n"
    "                            [--last-lead BYTES [--last-size BYTES] [--last-voices V]]]\n"
    "Writes synthetic voice files into DIR (made when it does not exist).\n"
    "  DIR alone            the small sample disc: INTER01-03.SND, LAST.SND, TITLE.SND\n"
    "  --files N            N voice files (at most 100), LAST.SND last\n"
    "  --min-size/--max-size  their sizes, spread evenly from min to max\n"
    "  --record-at FRACTION where the record sits in each file (0 to below 1)\n"
    "  --voices V           voices per file (up to 256)\n"
    "  --manifest FILE      lists each voice: file, byte offset, byte count, rate\n"
    "  --last-lead BYTES    other data before LAST.SND's record\n"
    "  --last-size BYTES    LAST.SND's share after that lead\n"
    "  --last-voices V      LAST.SND's voices\n";

int usage() {
  std::fputs(k_usage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(k_usage, stdout);
      return 0;
    }
  }
  if (argc < 2 || argv[1][0] == '-') return usage();
  std::string dir = argv[1];
  int files = 4, voices = 0, last_voices = 0;
  uint64_t min_size = 0, max_size = 0, last_lead = 0, last_size = 0;
  double record_at = 0.0;
  std::string manifest;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--files")
      files = std::atoi(v);
    else if (a == "--min-size")
      min_size = std::strtoull(v, nullptr, 10);
    else if (a == "--max-size")
      max_size = std::strtoull(v, nullptr, 10);
    else if (a == "--record-at")
      record_at = std::atof(v);
    else if (a == "--voices")
      voices = std::atoi(v);
    else if (a == "--manifest")
      manifest = v;
    else if (a == "--last-lead")
      last_lead = std::strtoull(v, nullptr, 10);
    else if (a == "--last-size")
      last_size = std::strtoull(v, nullptr, 10);
    else if (a == "--last-voices")
      last_voices = std::atoi(v);
    else
      return usage();
  }
  if (files < 1 || files > 100 || max_size < min_size || record_at < 0 || record_at >= 1 ||
      voices < 0 || voices > 256 || last_voices < 0 || last_voices > 256 ||
      last_lead > 0xFFFFFF00u) {
    return usage();
  }

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make-sample-disc: cannot make the folder %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::FILE* list = nullptr;
  if (!manifest.empty() && (list = std::fopen(manifest.c_str(), "w")) == nullptr) return usage();
  for (int i = 0; i < files; ++i) {
    std::string name = file_name(i, files);
    int32_t rate = name == "LAST.SND" ? 33000 : 11000;
    made m;
    if (max_size == 0) {
      // The small disc: a few voices of a few hundred milliseconds.
      m = voice_file(voices_for(i, voices ? voices : 2 + i % 3, rate, 0), 1024 + 512 * i, 300,
                     i * 7 + 1);
    } else {
      uint64_t size = files == 1 ? min_size : min_size + (max_size - min_size) * i / (files - 1);
      int count = voices ? voices : 4;
      uint64_t before = static_cast<uint64_t>(size * record_at);
      if (last_lead > 0 && name == "LAST.SND") {
        // Other data first, then the record and its voices.
        before = last_lead;
        size = last_lead + (last_size > 0 ? last_size : size);
        if (last_voices > 0) count = last_voices;
      }
      uint64_t head = 78 + 32 * count + 2 + 256;  // the record, the table, the gap, a tail
      uint64_t samples = size > before + head ? (size - before - head) / 2 : count;
      m = voice_file(voices_for(i, count, rate, samples), static_cast<uint32_t>(before), 254,
                     i * 7 + 1);
    }
    if (!save(dir, name, m.file)) return 1;
    if (list != nullptr) {
      for (const auto& [off, len] : m.voice_ranges) {
        std::fprintf(list, "%s\t%zu\t%zu\t%d\n", name.c_str(), off, len, static_cast<int>(rate));
      }
    }
  }
  // A sound file that is not a voice file: the program must pass it by.
  bytes title(4096);
  noise(title, 0, title.size(), 99);
  if (!save(dir, "TITLE.SND", title)) return 1;
  if (list != nullptr) std::fclose(list);
  return 0;
}
