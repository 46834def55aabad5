// chdman's CHDs read by our codecs, and ours read by chdman: the layouts of the hunks and the map
// checked against the one independent writer and reader at hand. Skipped, with the reason, where
// chdman (Debian: mame-tools) is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/test_support.h"
#include "tools/chd_read.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace {

bool have_chdman() { return std::system("command -v chdman >/dev/null 2>&1") == 0; }

bool quiet(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

std::string q(const std::string& path) { return "'" + path + "'"; }

struct rip_track {
  const char* mode;  // as the sheet writes it
  bytes sectors;     // 2352 bytes each
  uint32_t pregap;   // of them, before INDEX 01
};

bytes iso_of_files(uint32_t first_lba) {
  std::vector<iso_file> files;
  for (int k = 0; k < 3; ++k) {
    iso_file f;
    f.name = "FILE" + std::to_string(k) + ".BIN";
    f.data.resize(size_t(5000 + 7000 * k));
    for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = uint8_t(i * (k + 3) ^ i >> 7);
    files.push_back(f);
  }
  return iso_image(files, true, first_lba).image;
}

bytes tone_sectors(size_t n, int seed) {
  bytes b(n * 2352);
  std::vector<int16_t> s = tone(b.size() / 2, seed);
  for (size_t k = 0; k < s.size(); ++k) b[2 * k] = uint8_t(s[k]), b[2 * k + 1] = uint8_t(s[k] >> 8);
  return b;
}

// Audio (21 sectors), a Mode 1 track with a stored pregap of 3, audio (10): lengths that are not
// multiples of 4, so the padding after each track shows.
std::vector<rip_track> mixed_disc() {
  bytes data = raw_from_cooked(iso_of_files(0), 1, 24);
  bytes gap = raw_from_cooked(bytes(3 * 2048, 0), 1, 21);
  gap.insert(gap.end(), data.begin(), data.end());
  return {{"AUDIO", tone_sectors(21, 1), 0}, {"MODE1/2352", gap, 3}, {"AUDIO", tone_sectors(10, 2), 0}};
}

std::string msf(size_t frames) {
  char b[40];
  std::snprintf(b, sizeof b, "%02zu:%02zu:%02zu", frames / 4500, frames / 75 % 60, frames % 75);
  return b;
}

// One BIN with every track and its sheet, in dir.
void write_rip(const std::string& dir, const std::vector<rip_track>& tracks) {
  bytes bin;
  std::string cue = "FILE \"disc.bin\" BINARY\n";
  for (size_t t = 0; t < tracks.size(); ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1, tracks[t].mode);
    cue += line;
    size_t at = bin.size() / 2352;
    if (tracks[t].pregap != 0) cue += "    INDEX 00 " + msf(at) + "\n";
    cue += "    INDEX 01 " + msf(at + tracks[t].pregap) + "\n";
    bin.insert(bin.end(), tracks[t].sectors.begin(), tracks[t].sectors.end());
  }
  ASSERT_TRUE(write_bytes(dir + "/disc.bin", bin));
  ASSERT_TRUE(write_bytes(dir + "/disc.cue", bytes(cue.begin(), cue.end())));
}

// The frames a CD CHD holds for the tracks: 2352 bytes (audio in big-endian order) and 96 zero
// subcode bytes a frame, each track padded with zero frames to a multiple of 4.
bytes chd_frames(const std::vector<rip_track>& tracks) {
  bytes out;
  for (const rip_track& t : tracks) {
    size_t n = t.sectors.size() / 2352;
    for (size_t k = 0; k < n; ++k) {
      const uint8_t* s = t.sectors.data() + k * 2352;
      size_t at = out.size();
      out.insert(out.end(), s, s + 2352);
      if (std::strcmp(t.mode, "AUDIO") == 0)
        for (size_t i = 0; i < 2352; i += 2) std::swap(out[at + i], out[at + i + 1]);
      out.insert(out.end(), 96, 0);
    }
    out.resize(out.size() + (4 - n % 4) % 4 * 2448, 0);
  }
  return out;
}

// The first n bytes of b.
bytes head(const bytes& b, size_t n) { return bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); }

TEST(ChdWithChdman, EveryHunkOfChdmansCdChdsDecodesToTheRipsFrames) {
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir t;
  const std::vector<rip_track> disc = mixed_disc();
  write_rip(t.path, disc);
  const bytes frames = chd_frames(disc), bin = read_bytes(t.file("disc.bin"));
  for (const char* codecs : {"cdlz", "cdzl", "cdfl", "none", "cdlz,cdzl,cdfl"}) {
    SCOPED_TRACE(codecs);
    const std::string chd = t.file("disc.chd");
    ASSERT_TRUE(quiet("chdman createcd -f -c " + std::string(codecs) + " -i " + q(t.file("disc.cue")) +
                      " -o " + q(chd)));
    chd_whole c;
    ASSERT_EQ(chd_read_whole(chd, &c), "");
    EXPECT_EQ(c.unit_bytes, 2448u);
    EXPECT_EQ(c.logical_bytes, frames.size());
    EXPECT_EQ(head(c.data, c.logical_bytes), frames);
    if (std::strcmp(codecs, "cdlz") == 0 || std::strcmp(codecs, "cdzl") == 0) {
      // chdman found our sectors' ECC right and left it out (a bit of a hunk's ECC bitmap, its
      // first byte): the codecs made it again.
      const bytes file = read_bytes(chd);
      bool dropped = false;
      for (const chd_map_entry& e : c.map) dropped = dropped || (e.kind == 0 && file[e.offset] != 0);
      EXPECT_TRUE(dropped);
    }
    // And chdman's own extraction gives back the rip these frames came from.
    ASSERT_TRUE(quiet("cd " + q(t.path) + " && chdman extractcd -f -i disc.chd -o x.cue -ob x.bin"));
    EXPECT_EQ(read_bytes(t.file("x.bin")), bin);
  }
}

}  // namespace
