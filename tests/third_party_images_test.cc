// Images made by a program we did not write (genisoimage) at the options that
// once gave other results than the folder they came from: each gives the
// result a lettered host shows for it, block for block and WAV for WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/test_support.h"
#include "tools/rip_writers.h"

namespace fs = std::filesystem;

namespace {

struct outcome {
  std::vector<std::string> blocks;  // sorted: listings differ in order
  std::map<std::string, bytes> wavs;
  int status = 0;
};

outcome outcome_of(const std::string& path) {
  temp_dir out;
  run_result r = run_on_image(path, out.path);
  outcome o;
  o.status = r.status;
  std::string rest = r.out.substr(std::min(r.out.size(), dialogue_head().size()));
  const std::string root = path_in_image(path, "");
  for (size_t at; (at = rest.find(root)) != std::string::npos;)
    rest.replace(at, root.size(), "<root>");
  for (size_t end; (end = rest.find("\n\n")) != std::string::npos;) {
    o.blocks.push_back(rest.substr(0, end + 2));
    rest.erase(0, end + 2);
  }
  if (!rest.empty()) o.blocks.push_back(rest);
  std::sort(o.blocks.begin(), o.blocks.end());
  for (const auto& e : fs::directory_iterator(out.path))
    o.wavs[e.path().filename().string()] = read_bytes(e.path().string());
  return o;
}

bool same(const outcome& a, const outcome& b) {
  return a.blocks == b.blocks && a.wavs == b.wavs && a.status == b.status;
}

std::string text(const outcome& o) {
  std::string s;
  for (const std::string& b : o.blocks) s += b;
  return s;
}

bool genisoimage(const std::string& options, const std::string& iso, const std::string& dir) {
  std::string command =
      "genisoimage -quiet " + options + " -o '" + iso + "' '" + dir + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::vector<int16_t> tone(size_t n, int seed) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 31 + seed * 1000);
  return s;
}

// An AppleDouble companion ("._NAME"): Finder info and a resource fork.
bytes apple_double() {
  bytes b(26 + 24 + 32 + 286, 0);
  put_be32(b, 0, 0x00051607);
  put_be32(b, 4, 0x00020000);
  put_be16(b, 24, 2);
  put_be32(b, 26, 9);  // Finder info
  put_be32(b, 30, 50);
  put_be32(b, 34, 32);
  put_be32(b, 38, 2);  // resource fork
  put_be32(b, 42, 82);
  put_be32(b, 46, 286);
  return b;
}

TEST(ThirdPartyImages, GiveWhatALetteredHostShows) {
  if (std::system("command -v genisoimage >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "genisoimage is not installed";
  temp_dir all, without, t;
  for (const std::string& dir : {all.path, without.path}) {
    ASSERT_TRUE(write_bytes(dir + "/INTER01.SND", snd_file({tone(100, 1), tone(7, 2)})));
    ASSERT_TRUE(write_bytes(dir + "/LAST.SND", snd_file({tone(3000, 4)})));
    ASSERT_TRUE(write_bytes(dir + "/TITLE.SND", snd_file({tone(10, 5)})));
  }
  ASSERT_TRUE(write_bytes(all.file("INTER02.SND"), snd_file({tone(5000, 3)})));
  const outcome folder = outcome_of(all.path), folder_without = outcome_of(without.path);
  ASSERT_EQ(folder.blocks.size(), 3u) << text(folder);

  // Level 4 writes an enhanced descriptor between the primary and the Joliet
  // one. -hide leaves a file in the Joliet tree a host reads; -hide-joliet
  // takes it out of that tree alone.
  ASSERT_TRUE(genisoimage("-iso-level 4 -J -hide INTER02.SND", t.file("hide.iso"), all.path));
  EXPECT_TRUE(same(outcome_of(t.file("hide.iso")), folder)) << text(outcome_of(t.file("hide.iso")));
  ASSERT_TRUE(
      genisoimage("-iso-level 4 -J -hide-joliet INTER02.SND", t.file("hidej.iso"), all.path));
  outcome hidden = outcome_of(t.file("hidej.iso"));
  EXPECT_TRUE(same(hidden, folder_without)) << text(hidden);

  // Mac extensions: the companion becomes an associated file of INTER01.SND.
  temp_dir mac;
  for (const auto& e : fs::directory_iterator(all.path))
    fs::copy_file(e.path(), mac.file(e.path().filename().string()));
  ASSERT_TRUE(write_bytes(mac.file("._INTER01.SND"), apple_double()));
  ASSERT_TRUE(genisoimage("-apple -R --osx-double", t.file("mac.iso"), mac.path));
  outcome apple = outcome_of(t.file("mac.iso"));
  EXPECT_TRUE(same(apple, folder)) << text(apple);

  // An appended session: in a plain image, the first session (no table of
  // contents tells where the second begins); the same two sessions in a
  // CloneCD rip, the second.
  ASSERT_TRUE(genisoimage("-J", t.file("s1.iso"), without.path));
  const bytes s1 = read_bytes(t.file("s1.iso"));
  const uint32_t s1_end = static_cast<uint32_t>(s1.size() / 2048);
  ASSERT_TRUE(genisoimage("-J -M '" + t.file("s1.iso") + "' -C 0," + std::to_string(s1_end),
                          t.file("s2.iso"), all.path));
  bytes plain = s1;
  bytes s2 = read_bytes(t.file("s2.iso"));
  plain.insert(plain.end(), s2.begin(), s2.end());
  ASSERT_TRUE(write_bytes(t.file("appended.iso"), plain));
  outcome first = outcome_of(t.file("appended.iso"));
  EXPECT_TRUE(same(first, folder_without)) << text(first);

  const uint32_t second = rip_next_session(s1_end);
  ASSERT_TRUE(genisoimage("-J -M '" + t.file("s1.iso") + "' -C 0," + std::to_string(second),
                          t.file("s2b.iso"), all.path));
  rip_disc disc;
  rip_disc_track a, b;
  a.cooked = s1;
  b.cooked = read_bytes(t.file("s2b.iso"));
  b.lba = second;
  b.session = 2;
  disc.tracks = {a, b};
  ASSERT_TRUE(ccd_write(disc, t.path, "sessions"));
  outcome last = outcome_of(t.file("sessions.ccd"));
  EXPECT_TRUE(same(last, folder)) << text(last);
}

}  // namespace
