// Faults made real: a disk that fills up while a voice is written, a FIFO on
// the disc, a record cut off by the end of its file, a listing that breaks off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";

TEST(Faults, AWriteThatFailsMidVoiceLeavesNoIncompleteWav) {
  temp_dir disc, out;
  std::vector<int16_t> small(100, 1000), large(60000, -1000);
  write_bytes(disc.file("INTER01.SND"), snd_file({small, large, small}));
  run_options o;
  o.reply = "D\n";
  o.env["VELMORA_DRIVE_D"] = disc.path;
  o.cwd = out.path;
  o.file_size_limit = 50000;  // voice 1 fits, voice 2 (120 KB) does not
  run_result r = run_program(o);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\n" + E +
                       sjis("ファイルの書き込みに失敗しました。") +
                       "in wav_out\nFailure > INTER01\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV");
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(small, 11000));
}

TEST(Faults, AFifoListedWithSizeZeroIsNeverOpened) {
  temp_dir disc, out;
  ASSERT_EQ(mkfifo(disc.file("INTER01.SND").c_str(), 0600), 0);
  // Opening the FIFO would wait for a writer for ever; the test would hang.
  run_result r = run_on_drive(disc.path, out.path);
  EXPECT_EQ(r.out, dialogue_head() + E + sjis("メモリが確保できません。") +
                       "in dec_vos\nFailure > INTER01.SND\n\n");
  EXPECT_EQ(r.status, 0);
}

TEST(Faults, ARecordWhoseSignaturesEndTheFile) {
  temp_dir disc, out;
  bytes f(64, 0);
  snd_put_record(f, 0, 0);
  f.resize(64);
  write_bytes(disc.file("INTER01.SND"), f);
  run_result r = run_on_drive(disc.path, out.path);
  EXPECT_EQ(r.out, dialogue_head() + E + sjis("このファイルは非対応です。> ") + disc.path +
                       "/INTER01.SND\nFailure > INTER01\n\n");
  EXPECT_EQ(list_dir(out.path), "");
}

TEST(Faults, AListingThatBreaksOffEndsTheRunWithTheReadMessage) {
  temp_dir disc;
  for (const char* name :
       {"INTER01.SND", "INTER02.SND", "TITLE.SND", "INTER03.SND", "LAST.SND", "INTER04.SND"}) {
    ASSERT_TRUE(write_bytes(disc.file(name), snd_file({{0x0102, -2}})));
  }
  std::vector<std::string> order;
  for (const auto& e : fs::directory_iterator(disc.path)) {
    order.push_back(e.path().filename().string());
  }
  const std::string read_failed =
      E + sjis("ファイルの読み込みに失敗しました。") + "in " + disc.path + "/\n";
  struct row {
    size_t fail_after;  // entries the listing gives before EIO
    bool fails;
  };
  // 0: not one entry comes, which is the same as a drive with nothing on it.
  // 6: every entry came, but the end of the listing never did.
  const row rows[] = {{0, true}, {1, true}, {4, true}, {6, true}, {100, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.fail_after);
    temp_dir out;
    run_options o = with_shim(disc.path, out.path, VV_READDIR_SHIM);
    o.env["VV_READDIR_FAIL_AFTER"] = std::to_string(r.fail_after);
    run_result res = run_program(o);

    std::string want = dialogue_head();
    std::vector<std::string> wavs;
    for (size_t i = 0; i < order.size() && i < r.fail_after; ++i) {
      if (order[i] == "TITLE.SND") continue;
      std::string base = order[i].substr(0, order[i].size() - 4);
      want += "done > " + base + "_01.WAV\nSuccess > " + base + "\n\n";
      wavs.push_back(base + "_01.WAV");
    }
    if (r.fail_after == 0) {
      want += E + sjis("ファイルが存在しません。\n");
      // Standard error tells it from a folder without a voice file.
      EXPECT_EQ(res.err, "velmora-voice: VELMORA_DRIVE_" + std::string(1, test_drive_letter()) +
                             " is " + disc.path + ", a folder that cannot be listed\n");
    } else if (r.fails) {
      want += read_failed;
    }
    EXPECT_EQ(res.out, want);
    EXPECT_EQ(res.status, r.fails ? 255 : 0);
    std::sort(wavs.begin(), wavs.end());
    std::string all;
    for (const std::string& w : wavs) all += (all.empty() ? "" : " ") + w;
    EXPECT_EQ(list_dir(out.path), all);
  }
}

}  // namespace
