// chdman's CHDs read by our codecs, and ours read by chdman: the layouts of the hunks and the map
// checked against the one independent writer and reader at hand. Skipped, with the reason, where
// chdman (Debian: mame-tools) is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "disc/chd_codec.h"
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

bytes iso_of_files(uint32_t first_lba, int variant = 0) {
  std::vector<iso_file> files;
  for (int k = 0; k < 3; ++k) {
    iso_file f;
    f.name = "FILE" + std::to_string(k) + ".BIN";
    f.data.resize(size_t(5000 + 7000 * k));
    for (size_t i = 0; i < f.data.size(); ++i) f.data[i] = uint8_t(i * (k + 3) ^ i >> 7);
    if (k == 2) f.data[9000] = uint8_t(variant);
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

bytes twice(const bytes& b) {
  bytes out = b;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Audio (21 sectors), a Mode 1 track with a stored pregap of 3, audio (10): lengths that are not
// multiples of 4, so the padding after each track shows; a Mode 2 Form 1 track, whose ECC leaves
// the header out; audio of 40 sectors twice over, whose second half writers store as copies of
// hunks of the first, one after another; then 200 sectors of silence, hunks all of one value, a
// long run of copies of the first of them.
std::vector<rip_track> mixed_disc(int variant = 0) {
  bytes data = raw_from_cooked(iso_of_files(0, variant), 1, 24);
  bytes gap = raw_from_cooked(bytes(3 * 2048, 0), 1, 21);
  gap.insert(gap.end(), data.begin(), data.end());
  return {{"AUDIO", tone_sectors(21, 1), 0},
          {"MODE1/2352", gap, 3},
          {"AUDIO", tone_sectors(10, 2), 0},
          {"MODE2/2352", raw_from_cooked(iso_of_files(0, variant + 2), 2, 100), 0},
          {"AUDIO", twice(tone_sectors(40, 3)), 0},
          {"AUDIO", bytes(200 * 2352, 0), 0}};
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
bytes head(const bytes& b, size_t n) {
  return bytes(b.begin(), b.begin() + long(std::min(n, b.size())));
}

TEST(ChdWithChdman, EveryHunkOfChdmansCdChdsDecodesToTheRipsFrames) {
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir t;
  const std::vector<rip_track> disc = mixed_disc();
  write_rip(t.path, disc);
  const bytes frames = chd_frames(disc), bin = read_bytes(t.file("disc.bin"));
  for (const char* codecs : {"cdlz", "cdzl", "cdfl", "none", "cdlz,cdzl,cdfl"}) {
    SCOPED_TRACE(codecs);
    const std::string chd = t.file("disc.chd");
    ASSERT_TRUE(quiet("chdman createcd -f -c " + std::string(codecs) + " -i " +
                      q(t.file("disc.cue")) + " -o " + q(chd)));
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
      for (const chd_map_entry& e : c.map)
        dropped = dropped || (e.kind == 0 && file[e.offset] != 0);
      EXPECT_TRUE(dropped);
    }
    // And chdman's own extraction gives back the rip these frames came from.
    ASSERT_TRUE(
        quiet("cd " + q(t.path) + " && chdman extractcd -f -i disc.chd -o x.cue -ob x.bin"));
    EXPECT_EQ(read_bytes(t.file("x.bin")), bin);
  }
}

TEST(ChdWithChdman, ChdmansPlainCodecHunksDecodeToTheImage) {
  // The plain codecs, as a DVD CHD holds them: chdman 0.251 makes one with createraw.
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir t;
  const bytes iso = iso_of_files(0);
  ASSERT_TRUE(write_bytes(t.file("disc.iso"), iso));
  for (const char* codecs : {"zlib", "lzma", "flac", "lzma,zlib,flac"}) {
    SCOPED_TRACE(codecs);
    ASSERT_TRUE(quiet("chdman createraw -f -hs 4096 -us 2048 -c " + std::string(codecs) + " -i " +
                      q(t.file("disc.iso")) + " -o " + q(t.file("disc.chd"))));
    chd_whole c;
    ASSERT_EQ(chd_read_whole(t.file("disc.chd"), &c), "");
    EXPECT_EQ(head(c.data, c.logical_bytes), iso);
    size_t coded = 0;
    for (const chd_map_entry& e : c.map) coded += e.kind < 4;
    EXPECT_GT(coded, 0u);  // some hunks are the codec's, not stored or copies
  }
}

// ---- Our writer's CHDs, read by chdman ----

std::string writer() { return VV_CHD_WRITER; }

// The writer is built where Nettle is (Debian: nettle-dev); its tests are skipped, saying so, where
// it is not.
class ChdWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (writer().empty())
      GTEST_SKIP() << "chd-writer not built: Nettle not found (Debian: nettle-dev)";
  }
};

std::string run_out(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char b[4096];
  for (size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) out.append(b, n);
  pclose(p);
  return out;
}

TEST_F(ChdWriter, ChdmanVerifiesAndExtractsWhatItWritesOfEachKindChdmanReads) {
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir t;
  const std::vector<rip_track> disc = mixed_disc();
  write_rip(t.path, disc);
  const bytes frames = chd_frames(disc), bin = read_bytes(t.file("disc.bin"));
  struct row {
    const char* name;
    std::string options;
    std::vector<std::string> kinds;  // each in the layout's lines
  };
  const std::vector<row> rows = {
      {"the shortest of chdman's CD codecs a hunk", "", {"self"}},
      {"a codec a hunk in turn",
       "--codecs cdzl,cdlz,cdfl --rotate --no-self",
       {"cdzl", "cdlz", "cdfl"}},
      {"stored hunks among compressed ones, map first",
       "--codecs cdlz --store 1,3 --map-first",
       {"none", "cdlz"}},
      {"every hunk stored", "--codecs cdzl --store all --no-self", {"none"}},
      {"hunks of 27 frames: 3-byte sector lengths",
       "--codecs cdlz,cdzl --hunk-bytes 66096",
       {"cdlz"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string chd = t.file("ours.chd");
    std::string layout = run_out(writer() + " --layout --cue " + q(t.file("disc.cue")) + " " +
                                 r.options + " " + q(chd));
    for (const std::string& k : r.kinds)
      EXPECT_NE(layout.find(" " + k + " "), std::string::npos) << k;
    if (r.kinds == std::vector<std::string>{"self"}) {
      // Copies of one hunk after another (the repeated audio) as well as of one hunk again.
      bool next = false;
      for (size_t h = 0; h < 200 && !next; ++h)
        next = layout.find("self " + std::to_string(h) + " ") != std::string::npos &&
               layout.find("self " + std::to_string(h + 1) + " ") != std::string::npos;
      EXPECT_TRUE(next) << layout;
    }
    chd_whole c;
    ASSERT_EQ(chd_read_whole(chd, &c), "");
    EXPECT_EQ(head(c.data, c.logical_bytes), frames);
    EXPECT_TRUE(quiet("chdman verify -i " + q(chd)));
    ASSERT_TRUE(
        quiet("cd " + q(t.path) + " && chdman extractcd -f -i ours.chd -o x.cue -ob x.bin"));
    EXPECT_EQ(read_bytes(t.file("x.bin")), bin);
    // The same track list as chdman's own.
    ASSERT_TRUE(
        quiet("chdman createcd -f -i " + q(t.file("disc.cue")) + " -o " + q(t.file("theirs.chd"))));
    chd_whole theirs;
    ASSERT_EQ(chd_read_whole(t.file("theirs.chd"), &theirs), "");
    EXPECT_EQ(c.metadata, theirs.metadata);
    EXPECT_EQ(std::memcmp(c.sha1, theirs.sha1, 20), 0);
  }
}

TEST_F(ChdWriter, ZstandardCdAndDvdChdsDecodeThroughOurCodecs) {
  // Debian's chdman reads neither cdzs nor zstd: the check is our reader, hunk by hunk.
  temp_dir t;
  const std::vector<rip_track> disc = mixed_disc();
  write_rip(t.path, disc);
  const bytes iso = iso_of_files(0);
  ASSERT_TRUE(write_bytes(t.file("disc.iso"), iso));
  struct row {
    const char* name;
    std::string source, options;
    bytes expected;
  };
  const std::vector<row> rows = {
      {"cdzs alone", "--cue disc.cue", "--codecs cdzs --no-self", chd_frames(disc)},
      {"cdzs among the others", "--cue disc.cue", "--codecs cdzs,cdlz,cdzl,cdfl --rotate",
       chd_frames(disc)},
      {"a DVD of every plain codec", "--iso disc.iso",
       "--codecs zstd,lzma,zlib,flac --rotate --no-self", iso},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(
        quiet("cd " + q(t.path) + " && " + writer() + " " + r.source + " " + r.options + " x.chd"));
    chd_whole c;
    ASSERT_EQ(chd_read_whole(t.file("x.chd"), &c), "");
    EXPECT_EQ(head(c.data, c.logical_bytes), r.expected);
  }
  chd_whole dvd;
  ASSERT_EQ(chd_read_whole(t.file("x.chd"), &dvd), "");
  EXPECT_EQ(dvd.unit_bytes, 2048u);
  ASSERT_EQ(dvd.metadata.size(), 1u);
  EXPECT_EQ(dvd.metadata[0].first, chd_tag('D', 'V', 'D', ' '));
  if (have_chdman()) {
    // A DVD of the codecs chdman knows: its raw extraction is the ISO.
    ASSERT_TRUE(
        quiet("cd " + q(t.path) + " && " + writer() +
              " --iso disc.iso --codecs lzma,zlib,flac --rotate y.chd && chdman verify -i y.chd"
              " && chdman extractraw -f -i y.chd -o y.iso"));
    EXPECT_EQ(read_bytes(t.file("y.iso")), iso);
  }
}

TEST_F(ChdWriter, AChdAgainstAParentHoldsReferencesThatChdmanFollows) {
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir p;
  write_rip(p.path, mixed_disc(0));
  const std::string parent = p.file("parent.chd");
  ASSERT_TRUE(quiet("chdman createcd -f -i " + q(p.file("disc.cue")) + " -o " + q(parent)));
  chd_whole pc;
  ASSERT_EQ(chd_read_whole(parent, &pc), "");
  std::vector<rip_track> shifted = mixed_disc(0);
  shifted.insert(shifted.begin(), rip_track{"AUDIO", tone_sectors(8, 9), 0});
  struct row {
    const char* name;
    std::vector<rip_track> child;
    bool elsewhere;  // references to parent hunks other than the one at the hunk's own place
  };
  const std::vector<row> rows = {
      {"one byte of a file changed", mixed_disc(1), false},
      {"a hunk of audio before the parent's tracks", shifted, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir t;
    write_rip(t.path, r.child);
    const std::string made = t.file("child.chd");
    std::string layout = run_out(writer() + " --layout --cue " + q(t.file("disc.cue")) +
                                 " --parent " + q(parent) + " " + q(made));
    size_t refs = 0, away = 0;
    std::istringstream lines(layout);
    for (std::string line; std::getline(lines, line);) {
      unsigned h = 0, unit = 0;
      if (std::sscanf(line.c_str(), "hunk %u parent %u", &h, &unit) != 2) continue;
      ++refs;
      away += unit != h * 8;
    }
    EXPECT_GT(refs, 10u) << layout;
    EXPECT_EQ(away > 0, r.elsewhere) << layout;
    chd_whole c;
    EXPECT_EQ(chd_read_whole(made, &c), "parent reference");
    EXPECT_EQ(std::memcmp(c.parent_sha1, pc.sha1, 20), 0);
    EXPECT_TRUE(quiet("chdman verify -i " + q(made) + " -ip " + q(parent)));
    ASSERT_TRUE(quiet("cd " + q(t.path) + " && chdman extractcd -f -i child.chd -ip " + q(parent) +
                      " -o x.cue -ob x.bin"));
    EXPECT_EQ(read_bytes(t.file("x.bin")), read_bytes(t.file("disc.bin")));
  }
}

TEST_F(ChdWriter, DamageAndOldVersionsAreWhatChdmanSeesThemAs) {
  if (!have_chdman()) GTEST_SKIP() << "chdman not found (Debian: mame-tools)";
  temp_dir t;
  write_rip(t.path, mixed_disc());
  struct row {
    const char* name;
    std::string options;
    const char* our_reader;  // what chd_read_whole says
  };
  const std::vector<row> rows = {
      {"a flipped byte of the map's bit stream", "--flip-map 3", "map damaged"},
      {"a flipped byte of the map's CRC", "--flip-map-head 10", "map damaged"},
      {"a flipped byte of a hunk", "--no-self --flip-hunk 2:20", "hunk 2"},
      {"a file cut in its map", "--cut -5", "map damaged"},
      {"a file cut in its hunks, map first", "--map-first --cut -100", "hunk out of the file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string chd = t.file("bad.chd");
    ASSERT_TRUE(
        quiet(writer() + " --cue " + q(t.file("disc.cue")) + " " + r.options + " " + q(chd)));
    chd_whole c;
    EXPECT_EQ(chd_read_whole(chd, &c).rfind(r.our_reader, 0), 0u) << chd_read_whole(chd, &c);
    EXPECT_FALSE(quiet("chdman verify -i " + q(chd)));
  }
  for (const char* v : {"3", "4"}) {
    SCOPED_TRACE(v);
    const std::string chd = t.file("old.chd");
    ASSERT_TRUE(
        quiet(writer() + " --cue " + q(t.file("disc.cue")) + " --version " + v + " " + q(chd)));
    EXPECT_NE(run_out("chdman info -i " + q(chd) + " 2>&1").find("File Version: " + std::string(v)),
              std::string::npos);
    chd_whole c;
    EXPECT_EQ(chd_read_whole(chd, &c), "not version 5");
  }
}

}  // namespace
