// Faults made real: a disk that fills up while a voice is written, a FIFO on
// the disc, a record cut off by the end of its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
