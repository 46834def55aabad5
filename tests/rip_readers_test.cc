// Our writers of rip tools' images, proved by readers we did not write: each
// converts or lists our output, and the source ISO's bytes must come back.
// A reader that is not installed skips its case, with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/test_support.h"
#include "tools/rip_writers.h"

namespace {

bool installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line with its output in out_file; true when it exits 0.
bool run(const std::string& command, const std::string& out_file) {
  return std::system((command + " >'" + out_file + "' 2>&1 </dev/null").c_str()) == 0;
}

std::string q(const std::string& path) { return "'" + path + "'"; }

std::string text_of(const std::string& path) {
  bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

TEST(RipWriters, IndependentReadersGiveTheSourceIsoBack) {
  temp_dir src, t;
  ASSERT_TRUE(write_bytes(src.file("INTER01.SND"), snd_file({{1, 2, 3, 4, 5}, {6, 7}})));
  ASSERT_TRUE(write_bytes(src.file("LAST.SND"), snd_file({std::vector<int16_t>(30000, 1234)})));
  ASSERT_TRUE(make_iso(src.path, t.file("source.iso"), true));
  const bytes iso = read_bytes(t.file("source.iso"));
  ASSERT_FALSE(iso.empty());
  auto disc = [&](uint32_t sector_size, int mode) {
    rip_disc d;
    rip_disc_track s;
    s.cooked = iso;
    s.mode = mode;
    d.tracks = {s};
    d.sector_size = sector_size;
    return d;
  };
  struct row {
    const char* what;
    const char* tool;
    std::function<std::string()> make;  // writes the image; gives the command line
    std::function<bytes()> want;        // what the reader must write ("out.iso")
  };
  const std::string out = t.file("out.iso");
  auto source = [&] { return iso; };
  const row rows[] = {
      {"CloneCD, Mode 1", "ccd2iso",
       [&] {
         EXPECT_TRUE(ccd_write(disc(2352, 1), t.path, "c1"));
         return "ccd2iso " + q(t.file("c1.img")) + " " + q(out);
       },
       source},
      {"CloneCD, Mode 2 Form 1", "ccd2iso",
       [&] {
         EXPECT_TRUE(ccd_write(disc(2352, 2), t.path, "c2"));
         return "ccd2iso " + q(t.file("c2.img")) + " " + q(out);
       },
       source},
      {"CloneCD, Mode 2 Form 1, by a second reader", "iat",
       [&] {
         EXPECT_TRUE(ccd_write(disc(2352, 2), t.path, "c3"));
         return "iat " + q(t.file("c3.img")) + " " + q(out);
       },
       source},
      {"Alcohol, 2352-byte sectors", "mdf2iso",
       [&] {
         EXPECT_TRUE(mds_write(disc(2352, 1), t.path, "a1"));
         return "mdf2iso " + q(t.file("a1.mdf")) + " " + q(out);
       },
       source},
      {"Alcohol, 2448-byte sectors, Mode 1", "iat",
       [&] {
         EXPECT_TRUE(mds_write(disc(2448, 1), t.path, "a2"));
         return "iat " + q(t.file("a2.mdf")) + " " + q(out);
       },
       source},
      {"Alcohol, 2448-byte sectors, Mode 2 Form 1", "iat",
       [&] {
         EXPECT_TRUE(mds_write(disc(2448, 2), t.path, "a3"));
         return "iat " + q(t.file("a3.mdf")) + " " + q(out);
       },
       source},
      // This reader skips the two-second pregap and copies the rest of the
      // file: the ISO, then our chain of chunks and the footer.
      {"Nero 2, disc-at-once, 2048-byte sectors", "nrg2iso",
       [&] {
         EXPECT_TRUE(write_bytes(t.file("n1.nrg"), nrg_image(disc(2048, 1), 2)));
         return "nrg2iso " + q(t.file("n1.nrg")) + " " + q(out);
       },
       [&] {
         bytes n = read_bytes(t.file("n1.nrg"));
         return bytes(n.begin() + 150 * 2048, n.end());
       }},
      {"Nero 1, disc-at-once, 2048-byte sectors", "iat",
       [&] {
         EXPECT_TRUE(write_bytes(t.file("n2.nrg"), nrg_image(disc(2048, 1), 1)));
         return "iat " + q(t.file("n2.nrg")) + " " + q(out);
       },
       source},
      {"Nero 2, disc-at-once, 2352-byte sectors, Mode 2 Form 1", "iat",
       [&] {
         EXPECT_TRUE(write_bytes(t.file("n3.nrg"), nrg_image(disc(2352, 2), 2)));
         return "iat " + q(t.file("n3.nrg")) + " " + q(out);
       },
       source},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (!installed(r.tool)) {
      std::printf("skipped %s: %s is not installed\n", r.what, r.tool);
      continue;
    }
    std::remove(out.c_str());
    std::string command = r.make();
    EXPECT_TRUE(run(command, t.file("log"))) << command << "\n" << text_of(t.file("log"));
    EXPECT_TRUE(read_bytes(out) == r.want()) << command << "\n" << text_of(t.file("log"));
  }
}

// The chain of chunks, read by a reader of its own: one data track of the
// source's length. (That reader puts the lead-out of our version 1
// disc-at-once chunk, laid out as the format's description has it, at sector
// 1024; that form is proved by the conversion above only.)
TEST(RipWriters, AnIndependentReaderListsOurNeroTrack) {
  if (!installed("cd-info")) GTEST_SKIP() << "cd-info (libcdio-utils) is not installed";
  temp_dir src, t;
  ASSERT_TRUE(write_bytes(src.file("INTER01.SND"), snd_file({{1, 2, 3}})));
  ASSERT_TRUE(make_iso(src.path, t.file("source.iso"), false));
  rip_disc d;
  rip_disc_track s;
  s.cooked = read_bytes(t.file("source.iso"));
  d.tracks = {s};
  d.sector_size = 2048;
  char leadout[64];
  std::snprintf(leadout, sizeof leadout, " %06zu leadout", s.cooked.size() / 2048);
  for (int version : {1, 2}) {
    for (bool tao : {false, true}) {
      if (version == 1 && !tao) continue;
      SCOPED_TRACE("version " + std::to_string(version) + (tao ? " track-at-once" : ""));
      ASSERT_TRUE(write_bytes(t.file("x.nrg"), nrg_image(d, version, tao)));
      run("cd-info --no-device-info --no-analyze --nrg-file " + q(t.file("x.nrg")), t.file("log"));
      std::string listing = text_of(t.file("log"));
      EXPECT_NE(listing.find("CD-ROM Track List (1 - 1)"), std::string::npos) << listing;
      EXPECT_NE(listing.find("  1: 00:02:00  000000 data"), std::string::npos) << listing;
      EXPECT_NE(listing.find(leadout), std::string::npos) << listing;
    }
  }
}

}  // namespace
