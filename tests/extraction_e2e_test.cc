// Whole runs of the program on fixture discs: what is printed, the exit
// status and the WAV files written.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tests/test_support.h"
#include "tools/iso_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";

struct disc {
  temp_dir dir, out;
  run_result run(const std::string& name, const bytes& file) {
    write_bytes(dir.file(name), file);
    return run_on_drive(dir.path, out.path);
  }
};

TEST(Extraction, TheWorkedExampleFile) {
  // LAST.SND, 128 bytes: eight zero bytes, the record at 8, one voice of four
  // samples at record offset 112, that is file bytes 120 to 127.
  bytes f(128, 0);
  const uint8_t sig[10] = {0x00, 0x0C, 0x00, 0x30, 0x00, 0x3A, 0x00, 0x44, 0x00, 0x48};
  const uint8_t block[10] = {0x39, 0x06, 0x3D, 0x19, 0x14, 0x60, 0x1B, 0x4C, 0x75, 0x2B};
  for (int i = 0; i < 10; ++i) f[8 + i] = sig[i];
  for (int i = 0; i < 10; ++i) f[56 + i] = block[i];
  f[82] = 0x00;
  put_be32(f, 86, 0x70);
  put_be32(f, 90, 3);
  const uint8_t samples[8] = {0x12, 0x34, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFE};
  for (int i = 0; i < 8; ++i) f[120 + i] = samples[i];

  disc d;
  run_result r = d.run("LAST.SND", f);
  EXPECT_EQ(r.out, dialogue_head() + "done > LAST_01.WAV\nSuccess > LAST\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(d.out.path), "LAST_01.WAV");
  bytes want = expected_wav({0x1234, -32768, 0x00FF, -2}, 33000);
  ASSERT_EQ(want.size(), 52u);
  EXPECT_EQ(read_bytes(d.out.file("LAST_01.WAV")), want);
  EXPECT_EQ(bytes(want.begin() + 44, want.end()),
            bytes({0x34, 0x12, 0x00, 0x80, 0xFF, 0x00, 0xFE, 0xFF}));
}

TEST(Extraction, SeveralVoicesAtTheInterRate) {
  const std::vector<std::vector<int16_t>> voices = {tone(1000, 1), tone(1, 2), tone(777, 3)};
  snd_layout layout;
  layout.record_at = 4096;
  layout.gap = 6;
  layout.tail = 333;
  disc d;
  run_result r = d.run("INTER07.SND", snd_file(voices, layout));
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER07_01.WAV\ndone > INTER07_02.WAV\ndone > INTER07_03.WAV\n"
                       "Success > INTER07\n\n");
  for (size_t k = 0; k < voices.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(read_bytes(d.out.file("INTER07_0" + std::to_string(k + 1) + ".WAV")),
              expected_wav(voices[k], 11000));
  }
}

TEST(Extraction, TwoHundredFiftySixVoicesAndTheirNames) {
  std::vector<std::vector<int16_t>> voices;
  for (int k = 0; k < 256; ++k) voices.push_back(tone(3, k));
  disc d;
  run_result r = d.run("LAST.SND", snd_file(voices));
  std::string want = dialogue_head();
  for (int k = 1; k <= 256; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "LAST_%02d.WAV", k);
    want += std::string("done > ") + name + "\n";
    ASSERT_EQ(read_bytes(d.out.file(name)), expected_wav(voices[k - 1], 33000)) << name;
  }
  EXPECT_EQ(r.out, want + "Success > LAST\n\n");
  EXPECT_TRUE(fs::exists(d.out.file("LAST_09.WAV")));
  EXPECT_TRUE(fs::exists(d.out.file("LAST_100.WAV")));
}

TEST(Extraction, WhereTheRecordIsAndIsNot) {
  const std::vector<std::vector<int16_t>> voices = {tone(10, 1)};
  struct row {
    const char* what;
    bytes file;
    std::string out;
  };
  snd_layout off2;
  off2.record_at = 2 + 4 * 10;
  bytes no_record(4000, 0);
  // Only the offset signature: the block differs, so no record.
  bytes half = snd_file(voices);
  half[16 + 40] ^= 1;
  // Unread fields hold anything.
  snd_layout noisy;
  noisy.fill = 0xFF;
  noisy.record_at = 64;
  bytes noisy_file = snd_file(voices, noisy);
  for (size_t i = 10; i < 16; ++i) noisy_file[64 + i] = static_cast<uint8_t>(i * 37);
  for (size_t i = 64; i < 74; ++i) noisy_file[64 + i] = static_cast<uint8_t>(i * 37);
  const row rows[] = {
      {"an offset 2 more than a multiple of 4", snd_file(voices, off2), "Failure > INTER01\n\n"},
      {"no record", no_record, "Failure > INTER01\n\n"},
      {"a block signature one bit off", half, "Failure > INTER01\n\n"},
      {"unread fields full of noise", noisy_file, "done > INTER01_01.WAV\nSuccess > INTER01\n\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    disc d;
    run_result res = d.run("INTER01.SND", r.file);
    EXPECT_EQ(res.out, dialogue_head() + r.out);
    EXPECT_EQ(res.status, 0);
  }
}

TEST(Extraction, TheLowerOfTwoRecordsWinsAndOffsetsCountFromTheRecord) {
  // Two records, each with its own voice; the second one sits further on.
  const std::vector<int16_t> first = tone(20, 1), second = tone(30, 2);
  bytes f = snd_file({first});
  size_t later = (f.size() + 3) / 4 * 4 + 400;
  bytes tail = snd_file({second});
  f.resize(later, 0);
  f.insert(f.end(), tail.begin(), tail.end());
  disc d;
  run_result r = d.run("INTER01.SND", f);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");
  EXPECT_EQ(read_bytes(d.out.file("INTER01_01.WAV")), expected_wav(first, 11000));

  // The same record and samples moved by 1000 bytes give the same file.
  disc moved;
  snd_layout at1000;
  at1000.record_at = 1000;
  moved.run("INTER01.SND", snd_file({first}, at1000));
  EXPECT_EQ(read_bytes(moved.out.file("INTER01_01.WAV")), expected_wav(first, 11000));
}

TEST(Extraction, NameLengthLimit) {
  disc d;
  write_bytes(d.dir.file("INTER012.SND"), snd_file({tone(4, 1)}));   // 12 characters
  write_bytes(d.dir.file("INTER0123.SND"), snd_file({tone(4, 1)}));  // 13
  run_result r = run_on_drive(d.dir.path, d.out.path);
  EXPECT_NE(r.out.find("done > INTER012_01.WAV\nSuccess > INTER012\n\n"), std::string::npos);
  EXPECT_NE(r.out.find(E + sjis("ファイル名が長すぎます。\n") + "Failure > INTER0123.SND\n\n"),
            std::string::npos);
  EXPECT_EQ(list_dir(d.out.path), "INTER012_01.WAV");
}

TEST(Extraction, AVoiceOutsideTheFileEndsItAfterTheGoodOnes) {
  bytes f = snd_file({tone(8, 1), tone(8, 2), tone(8, 3), tone(8, 4)});
  // Voice 3's samples run one sample past the end of the file.
  put_be32(f, 78 + 32 * 2 + 4, 8 + 8 + 1 + 1);
  disc d;
  run_result r = d.run("INTER01.SND", f);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\ndone > INTER01_02.WAV\n" + E +
                       sjis("このファイルは非対応です。> ") +
                       path_on_drive(d.dir.path, "INTER01.SND") + "\nFailure > INTER01\n\n");
  EXPECT_EQ(list_dir(d.out.path), "INTER01_01.WAV INTER01_02.WAV");
}

TEST(Extraction, OverlappingVoicesAreEachConvertedOnce) {
  const std::vector<int16_t> all = tone(100, 5);
  bytes f = snd_file({all, tone(1, 0)});
  // Voice 2 is samples 40 to 99 of voice 1.
  uint32_t first_offset = 78 + 64;
  put_be32(f, 78 + 32, first_offset + 80);
  put_be32(f, 78 + 32 + 4, 59);
  disc d;
  run_result r = d.run("INTER01.SND", f);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\n"
                       "Success > INTER01\n\n");
  EXPECT_EQ(read_bytes(d.out.file("INTER01_01.WAV")), expected_wav(all, 11000));
  EXPECT_EQ(read_bytes(d.out.file("INTER01_02.WAV")),
            expected_wav(std::vector<int16_t>(all.begin() + 40, all.end()), 11000));
}

TEST(Extraction, AWavThatCannotBeCreatedEndsTheFile) {
  disc d;
  fs::create_directory(d.out.file("INTER01_02.WAV"));
  run_result r = d.run("INTER01.SND", snd_file({tone(5, 1), tone(5, 2), tone(5, 3), tone(5, 4)}));
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\n" + E +
                       sjis("ファイルの書き込みに失敗しました。") +
                       "in wav_out\nFailure > INTER01\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(d.out.path), "INTER01_01.WAV INTER01_02.WAV");
  EXPECT_TRUE(fs::is_directory(d.out.file("INTER01_02.WAV")));
}

TEST(Extraction, FilesOfTwoGibibytesAndMoreAreRefusedBeforeTheyAreRead) {
  // Sparse files, so they cost no disk: the program must never read them, and
  // a size must never be taken modulo 2^32 (which would make the last one a
  // small, valid voice file and the one of 4 GiB an empty one).
  const uint64_t gib = uint64_t{1} << 30;
  const bytes voice_file = snd_file({tone(4, 1)});
  struct row {
    const char* name;
    uint64_t size;
  };
  const row rows[] = {
      {"INTER01.SND", 2 * gib},  // the smallest size refused
      {"INTER02.SND", 3 * gib},
      {"INTER03.SND", 4 * gib},
      {"INTER04.SND", 4 * gib + voice_file.size()},
  };
  temp_dir out;
#ifdef _WIN32
  // run_on_drive copies its fixture onto the test drive, which would write
  // these gigabytes out; they are made on the drive itself.
  const std::string dir = std::string(1, test_drive_letter()) + ":";
  // A drive's root holds no "." or "..": an empty one cannot be listed at all
  // (the system's "file not found"), which is as good as empty here.
  std::error_code none;
  for (const auto& e : fs::directory_iterator(dir + "\\", none)) fs::remove_all(e.path());
#else
  temp_dir disc;
  const std::string dir = disc.path;
#endif
  for (const row& r : rows) {
    ASSERT_TRUE(write_bytes(dir + "/" + r.name, voice_file));
    fs::resize_file(dir + "/" + r.name, r.size);
    ASSERT_EQ(fs::file_size(dir + "/" + r.name), r.size);
  }
  std::string want = dialogue_head();
  for (const auto& e : fs::directory_iterator(dir + "/")) {
    want += E + sjis("不正な引数が入力されました。") + "in fread_chk\nFailure > " +
            e.path().filename().string() + "\n\n";
  }
#ifdef _WIN32
  run_options o;
  o.reply = std::string(1, test_drive_letter()) + "\n";
  o.cwd = out.path;
  run_result r = run_program(o);
  for (const row& w : rows) fs::remove(dir + "/" + w.name);
#else
  run_result r = run_on_drive(disc.path, out.path);
#endif
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(out.path), "");
}

TEST(Extraction, AnImageNameThatHoldsASeparatorOfTheHostFailsAsAFileThatDoesNotOpen) {
  // Never opened as a path nor written into a folder, never left unmentioned.
  // A backslash and a colon are bytes of a Linux name; on Windows they are
  // separators, as the slash is everywhere.
#ifdef _WIN32
  const bool separators_here = true;
#else
  const bool separators_here = false;
#endif
  struct row {
    const char* name;
    bool separator;
  };
  const row rows[] = {{"INTER/A.SND", true},
                      {"INTER\\B.SND", separators_here},
                      {"INTER:C.SND", separators_here},
                      {"INTERD.SND", false}};
  const std::vector<int16_t> a = tone(6, 1);
  std::vector<iso_file> files;
  for (const row& r : rows) {
    iso_file f;
    f.name = r.name;
    f.data = snd_file({a});
    files.push_back(f);
  }
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("names.iso"), iso_image(files, false).image));
  run_result r = run_on_image(t.file("names.iso"), out.path);
  std::string want = dialogue_head();
  std::vector<std::string> wavs;
  for (const row& row : rows) {
    std::string base(row.name, std::strlen(row.name) - 4);
    if (row.separator) {
      want += E + sjis("ファイルが見つかりません。> ") +
              path_in_image(t.file("names.iso"), row.name) + "\nFailure > " + row.name + "\n\n";
    } else {
      want += "done > " + base + "_01.WAV\nSuccess > " + base + "\n\n";
      wavs.push_back(base + "_01.WAV");
    }
  }
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.status, 0);
  std::sort(wavs.begin(), wavs.end());
  std::string listed;
  for (const std::string& w : wavs) listed += (listed.empty() ? "" : " ") + w;
  EXPECT_EQ(list_dir(out.path), listed);
}

#ifndef _WIN32
TEST(Extraction, NamesThatDifferOnlyBeforeABackslashKeepTheirOwnWavNames) {
  // On Linux a backslash is an ordinary byte of a name: cutting the base name
  // there would give both files the WAV name X_01.WAV.
  const std::vector<int16_t> a = tone(6, 1), b = tone(9, 2);
  disc d;
  write_bytes(d.dir.file("INTERa\\X.SND"), snd_file({a}));
  write_bytes(d.dir.file("INTERb\\X.SND"), snd_file({b}));
  std::string want = dialogue_head();
  for (const auto& e : fs::directory_iterator(d.dir.path)) {
    std::string base = e.path().stem().string();
    want += "done > " + base + "_01.WAV\nSuccess > " + base + "\n\n";
  }
  run_result r = run_on_drive(d.dir.path, d.out.path);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(list_dir(d.out.path), "INTERa\\X_01.WAV INTERb\\X_01.WAV");
  EXPECT_EQ(read_bytes(d.out.file("INTERa\\X_01.WAV")), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(d.out.file("INTERb\\X_01.WAV")), expected_wav(b, 11000));
}
#else
TEST(Extraction, AShiftJisNameWhoseTrailByteIsABackslash) {
  // With the ANSI code page 932 the listing gives the name as Shift-JIS: ソ is
  // 83 5C, whose second byte is the backslash. It belongs to the base name.
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8 in Wine)";
  const std::string so = "INTER\x83\x5C";
  const std::vector<int16_t> a = tone(6, 1), b = tone(9, 2);
  disc d;
  ASSERT_TRUE(write_bytes(d.dir.file(so + ".SND"), snd_file({a})));
  ASSERT_TRUE(write_bytes(d.dir.file(so + "A.SND"), snd_file({b})));
  run_result r = run_on_drive(d.dir.path, d.out.path);
  EXPECT_NE(r.out.find("done > " + so + "_01.WAV\nSuccess > " + so + "\n\n"), std::string::npos);
  EXPECT_NE(r.out.find("done > " + so + "A_01.WAV\nSuccess > " + so + "A\n\n"), std::string::npos);
  EXPECT_EQ(read_bytes(d.out.file(so + "_01.WAV")), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(d.out.file(so + "A_01.WAV")), expected_wav(b, 11000));
}
#endif

}  // namespace
