// The search and the voice walk over an image in memory, and dec_vos's own
// early failures.
#include "voice/voice_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/test_support.h"
#include "voice/dec_vos.h"

namespace fs = std::filesystem;

namespace {

std::string quietly(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

bytes record_at(size_t at, size_t size) {
  bytes b(size, 0x11);
  snd_put_record(b, at, 0);
  b.resize(size, 0x11);
  return b;
}

TEST(VosFind, CandidatesAndTheImageEnd) {
  struct row {
    const char* what;
    bytes image;
    int64_t found;
  };
  bytes lead_only = record_at(8, 200);
  lead_only[8 + 9] = 0x49;  // the tenth offset-signature byte differs
  bytes two = record_at(400, 600);
  snd_put_record(two, 100, 0);
  bytes decoy = record_at(300, 600);  // offset signature right, block wrong, before the real one
  snd_put_record(decoy, 40, 0);
  decoy[40 + 63] = 1;
  const row rows[] = {
      {"at the start", record_at(0, 100), 0},
      {"at 4", record_at(4, 100), 4},
      {"at 2 is never tested", record_at(2, 100), -1},
      {"at 1022, not a multiple of 4", record_at(1022, 1200), -1},
      {"64 bytes ending exactly at the end", record_at(136, 200), 136},
      {"63 bytes before the end", record_at(140, 203), -1},
      {"a lead match whose signature differs later", lead_only, -1},
      {"a decoy before the record", decoy, 300},
      {"the lower of two", two, 100},
      {"far into a large image", record_at(1 << 20, (1 << 20) + 64), 1 << 20},
      {"an image too small for any record", bytes(63, 0), -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(vos_find(r.image.data(), static_cast<uint32_t>(r.image.size())), r.found);
  }
  // The empty image, as the fuzzer's first input gives it.
  EXPECT_EQ(vos_find(nullptr, 0), -1);
  EXPECT_EQ(vos_extract(nullptr, 0, "T", "P", 11000), -1);
  // The tail of a record 64 bytes from the end of a short image is not read:
  // a copy with the last byte cut off finds nothing.
  bytes cut = record_at(136, 200);
  EXPECT_EQ(vos_find(cut.data(), 199), -1);
}

// Every prefix of a valid file, as a damaged rip would hold it: nothing is
// read or written outside the image, only whole voices are written, and only
// the complete file succeeds.
TEST(VosExtract, EveryTruncationOfAValidFile) {
  temp_dir d;
  std::vector<std::vector<int16_t>> voices = {{1, 2, 3}, {4, 5}, {6}};
  snd_layout layout;
  layout.record_at = 16;
  bytes file = snd_file(voices, layout);
  const std::string base = d.file("T");
  for (size_t n = file.size(); n >= 1; --n) {
    SCOPED_TRACE(n);
    bytes image(file.begin(), file.begin() + n);
    const bytes before = image;
    int32_t r = 0;
    std::string out = quietly(
        [&] { r = vos_extract(image.data(), static_cast<uint32_t>(n), base.c_str(), "P", 11000); });
    EXPECT_EQ(r, n == file.size() ? 0 : -1);
    EXPECT_EQ(image, before);  // only read
    for (size_t k = 0; k < voices.size(); ++k) {
      std::string wav = base + "_0" + std::to_string(k + 1) + ".WAV";
      if (fs::exists(wav)) {
        EXPECT_EQ(read_bytes(wav), expected_wav(voices[k], 11000));
      }
      fs::remove(wav);
    }
    // Past the signatures a cut record is damaged and says so; before them
    // there is simply no record.
    bool signed_whole = n >= layout.record_at + 64;
    EXPECT_EQ(out.find("> P\n") != std::string::npos, signed_whole && n != file.size());
  }
}

TEST(VosWrite, CountsAndOffsetsNearTheTopOfTheRange) {
  temp_dir d;
  const std::string base = d.file("H");
  struct row {
    const char* what;
    uint32_t offset, last_sample;
  };
  const row rows[] = {
      {"last sample index 2^32 - 1", 78 + 32, 0xFFFFFFFFu},
      {"sample offset 2^32 - 1", 0xFFFFFFFFu, 0},
      {"offset and count that wrap in 32 bits", 0xFFFFFF00u, 0x7FFFFFFFu},
      {"last sample index 2^31 - 1", 78 + 32, 0x7FFFFFFFu},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes image(512, 0);
    snd_put_record(image, 0, 0);
    snd_put_entry(image, 0, 1, r.offset, r.last_sample);
    image.resize(512, 0);
    int32_t res = 0;
    std::string out = quietly(
        [&] { res = vos_write(image.data(), 512, 0, base.c_str(), "D/INTER01.SND", 11000); });
    EXPECT_EQ(res, -1);
    EXPECT_EQ(out, "Error!  " + sjis("このファイルは非対応です。> ") + "D/INTER01.SND\n");
    EXPECT_FALSE(fs::exists(base + "_01.WAV"));
  }
}

TEST(VosWrite, AVoiceTableCutByTheEnd) {
  temp_dir d;
  const std::string base = d.file("C");
  // Three voices promised; the image ends inside the second entry.
  bytes image = snd_file({{7, 8}, {9}, {10}});
  snd_put_entry(image, 0, 1, 78 + 32 + 4, 1);
  image.resize(78 + 32 + 4 + 4);  // entry 1, 4 bytes of entry 2, voice 1's samples
  std::string out = quietly([&] {
    EXPECT_EQ(
        vos_write(image.data(), static_cast<uint32_t>(image.size()), 0, base.c_str(), "F", 11000),
        -1);
  });
  EXPECT_EQ(out,
            "done > " + base + "_01.WAV\nError!  " + sjis("このファイルは非対応です。> ") + "F\n");
  // The record's signatures end the image: the voice count lies outside it.
  bytes bare = record_at(0, 64);
  out = quietly([&] { EXPECT_EQ(vos_write(bare.data(), 64, 0, base.c_str(), "F", 11000), -1); });
  EXPECT_EQ(out, "Error!  " + sjis("このファイルは非対応です。> ") + "F\n");
}

TEST(DecVos, FailuresBeforeAndDuringTheLoad) {
  temp_dir d;
  write_bytes(d.file("INTER01.SND"), snd_file({{1, 2}}));
  const std::string root = d.path + "/";
  struct row {
    const char* what;
    const char* name;
    uint64_t size;
    int32_t result;
    std::string out, path_after, name_after;
  };
  const row rows[] = {
      {"13 characters", "INTER0123.SND", 100, -102, "", root, "INTER0123.SND"},
      {"size 0", "INTER01.SND", 0, -503, "", root, "INTER01.SND"},
      {"listed longer than it is", "INTER01.SND", 100000, -1,
       "Error!  " + sjis("ファイルの読み込みに失敗しました。") + "in fread_chk\n",
       root + "INTER01.SND", "INTER01.SND"},
      {"beyond what the reader takes", "INTER01.SND", 0x80000000u, -1,
       "Error!  " + sjis("不正な引数が入力されました。") + "in fread_chk\n", root + "INTER01.SND",
       "INTER01.SND"},
      {"4 GiB and 10 bytes, never taken modulo 2^32", "INTER01.SND", (uint64_t{1} << 32) + 10, -1,
       "Error!  " + sjis("不正な引数が入力されました。") + "in fread_chk\n", root + "INTER01.SND",
       "INTER01.SND"},
      {"refused before it is opened", "INTER02.SND", uint64_t{1} << 32, -1,
       "Error!  " + sjis("不正な引数が入力されました。") + "in fread_chk\n", root + "INTER02.SND",
       "INTER02.SND"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    char path[4096 + 16], name[260];
    std::strcpy(path, root.c_str());
    std::strcpy(name, r.name);
    int32_t res = 0;
    std::string out = quietly([&] { res = dec_vos(nullptr, path, name, r.size, 11000); });
    EXPECT_EQ(res, r.result);
    EXPECT_EQ(out, r.out);
    EXPECT_EQ(std::string(path), r.path_after);
    EXPECT_EQ(std::string(name), r.name_after);
  }
}

}  // namespace
