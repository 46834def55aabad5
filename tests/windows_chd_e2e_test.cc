// The Windows build reads CHD images: chdman (the host's, which Wine starts)
// makes them of our own BIN/CUE rip of a small disc, each codec alone and
// mixed, and every one gives the ISO's lines and WAVs byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disc/chd_codec.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace fs = std::filesystem;

// Under Wine: writes script into folder and has the host's sh run it, then
// waits up to seconds for done_name to show in the folder. False where that
// cannot be done or the name does not come (tests/host_support_win32.cc).
bool host_run_script(const std::string& folder, const std::string& script,
                     const std::string& done_name, int seconds);

namespace {

// The output with the image's path put back to one name, so that the lines
// of two images compare.
std::string rooted(std::string out, const std::string& root) {
  for (size_t at = out.find(root); at != std::string::npos; at = out.find(root, at))
    out.replace(at, root.size(), "<root>\\");
  return out;
}

TEST(WindowsChd, ChdmanImagesOfEachCodecGiveTheIsosLinesAndWavs) {
  if (!chd_codecs_built()) GTEST_SKIP() << "this build was made without the codec libraries";
  temp_dir t;
  std::vector<iso_file> files(3);
  files[0].name = "INTER01.SND";
  files[0].data = snd_file({tone(4000, 1), tone(9, 2)});
  files[1].name = "INTER02.SND";
  files[1].data = snd_file({tone(70000, 3)});  // spans several 8-frame hunks
  files[2].name = "LAST.SND";
  files[2].data = snd_file({tone(3000, 4), tone(1, 5), tone(20000, 6)});
  const bytes iso = iso_image(files, true).image;
  ASSERT_TRUE(write_bytes(t.file("disc.iso"), iso));
  ASSERT_TRUE(write_bytes(t.file("m1.bin"), raw_from_cooked(iso, 1)));
  ASSERT_TRUE(write_bytes(t.file("m2.bin"), raw_from_cooked(iso, 2)));
  const std::string m1 = "FILE m1.bin BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n";
  const std::string m2 = "FILE m2.bin BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:00:00\r\n";
  ASSERT_TRUE(write_bytes(t.file("m1.cue"), bytes(m1.begin(), m1.end())));
  ASSERT_TRUE(write_bytes(t.file("m2.cue"), bytes(m2.begin(), m2.end())));

  struct row {
    const char* cue;
    const char* codec;
    const char* chd;
  };
  const row rows[] = {{"m1.cue", "none", "none.chd"},
                      {"m1.cue", "cdlz", "cdlz.chd"},
                      {"m1.cue", "cdzl", "cdzl.chd"},
                      {"m1.cue", "cdfl", "cdfl.chd"},
                      {"m1.cue", "cdlz,cdzl,cdfl", "mixed.chd"},
                      {"m2.cue", "cdlz", "mode2.chd"}};
  // One host run makes them all; the last name shows when it is done.
  std::string script = "cd \"$(dirname \"$0\")\" || exit 1\nPATH=/usr/bin:/bin:$PATH\n";
  for (const row& r : rows) {
    script += std::string("chdman createcd -f -c ") + r.codec + " -i " + r.cue + " -o " + r.chd +
              ".part >/dev/null 2>&1 && mv " + r.chd + ".part " + r.chd + "\n";
  }
  script += "touch made\n";
  if (!host_run_script(t.path, script, "made", 300))
    GTEST_SKIP() << "needs Wine and the host's chdman (Debian: mame-tools)";

  temp_dir ref_out;
  const run_result ref = run_on_image(t.file("disc.iso"), ref_out.path);
  ASSERT_EQ(ref.status, 0) << ref.out;
  const std::string want = rooted(ref.out, path_in_image(t.file("disc.iso"), ""));
  const std::string wavs = list_dir(ref_out.path);
  ASSERT_NE(wavs.find("LAST_03.WAV"), std::string::npos) << wavs;
  for (const row& r : rows) {
    SCOPED_TRACE(r.chd);
    ASSERT_TRUE(fs::exists(t.file(r.chd))) << "chdman made no " << r.chd;
    temp_dir out;
    const run_result res = run_on_image(t.file(r.chd), out.path);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(rooted(res.out, path_in_image(t.file(r.chd), "")), want);
    EXPECT_EQ(list_dir(out.path), wavs);
    for (const auto& e : fs::directory_iterator(ref_out.path)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(read_bytes(out.file(name)), read_bytes(ref_out.file(name))) << name;
    }
  }
}

}  // namespace
