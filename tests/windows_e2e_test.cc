// The Windows host: names the ANSI code page cannot hold, the short names the
// search also matches and folders ending in a double-byte character. The name
// cases run under the code page they are made for: 1252 by default, 932 in a
// Japanese locale (see tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/iso_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";

std::vector<int16_t> tone(size_t n, int seed) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i * 2654435761u + seed * 977u) >> 7);
  return s;
}

std::wstring wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

bool put_file(const std::wstring& path, const bytes& b) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok =
      WriteFile(h, b.data(), static_cast<DWORD>(b.size()), &put, nullptr) != 0 && put == b.size();
  return CloseHandle(h) != 0 && ok;
}

// The test drive's root, emptied.
std::wstring empty_drive() {
  const std::string root = std::string(1, test_drive_letter()) + ":\\";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
  return wide(root);
}

run_result run_drive(const std::string& out_dir) {
  run_options o;
  o.reply = std::string(1, test_drive_letter()) + "\n";
  o.cwd = out_dir;
  return run_program(o);
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A name the ANSI code page cannot hold exactly, and the file its best fit
// would have named instead ("" for none).
struct odd_name {
  std::string utf8;   // the stem, UTF-8
  std::string shown;  // the stem as the program shows it
  std::string twin;   // the stem of the look-alike, in the ANSI code page
};

std::vector<odd_name> odd_names() {
  if (GetACP() == 932) {
    return {{"INTER\xC3\xA9", "INTER?", "INTERe"},      // é: best fit e
            {"INTER\xC2\xA5X", "INTER?X", "INTER\\X"},  // ¥: best fit \, a folder part
            {"INTERZ\xE2\x98\x83", "INTERZ?", ""}};     // ☃: none
  }
  if (GetACP() == 1252) {
    return {{"INTER\xC4\x81", "INTER?", "INTERa"},   // ā: best fit a
            {"INTERZ\xE2\x98\x83", "INTERZ?", ""}};  // ☃: none
  }
  return {};
}

TEST(WindowsNames, AFolderNameTheCodePageCannotHoldNeverOpensAnotherFile) {
  const std::vector<odd_name> rows = odd_names();
  if (rows.empty()) GTEST_SKIP() << "needs the ANSI code page 932 or 1252";
  const std::wstring root = empty_drive();
  const std::vector<int16_t> odd = tone(5, 1), twin = tone(7, 2);
  CreateDirectoryW((root + L"INTER").c_str(), nullptr);  // holds the twin "INTER\X.SND"
  for (const odd_name& row : rows) {
    if (!put_file(root + wide(row.utf8 + ".SND"), snd_file({odd}))) {
      GTEST_SKIP() << "the host's locale cannot name " << row.shown << " (run with LANG=C.UTF-8)";
    }
    if (!row.twin.empty()) {
      ASSERT_TRUE(write_bytes(std::string(1, test_drive_letter()) + ":\\" + row.twin + ".SND",
                              snd_file({twin})));
    }
  }
  temp_dir out;
  run_result r = run_drive(out.path);
  std::string wavs;
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.shown);
    // It fails as a file that cannot be opened, under its own name.
    EXPECT_NE(
        r.out.find(E + sjis("ファイルが見つかりません。> ") +
                   path_on_drive("", row.shown + ".SND") + "\nFailure > " + row.shown + ".SND\n\n"),
        std::string::npos);
    if (row.twin.empty() || row.twin.find('\\') != std::string::npos) continue;
    // The look-alike is read once, as itself.
    EXPECT_EQ(count(r.out, "Success > " + row.twin + "\n"), 1u);
    EXPECT_EQ(read_bytes(out.file(row.twin + "_01.WAV")), expected_wav(twin, 11000));
    wavs += (wavs.empty() ? "" : " ") + row.twin + "_01.WAV";
  }
  EXPECT_EQ(count(r.out, "Success > "), count(wavs, ".WAV"));
  EXPECT_EQ(list_dir(out.path), wavs);
  EXPECT_EQ(r.status, 0);
}

TEST(WindowsNames, AJolietNameTheCodePageCannotHoldNeverWritesAnotherWav) {
  const std::vector<odd_name> rows = odd_names();
  if (rows.empty()) GTEST_SKIP() << "needs the ANSI code page 932 or 1252";
  const std::vector<int16_t> odd = tone(5, 1), twin = tone(7, 2);
  std::vector<iso_file> files;
  int k = 0;
  for (const odd_name& row : rows) {
    iso_file f;
    f.name = "ODD" + std::to_string(k++) + ".SND";
    f.joliet_name = row.utf8 + ".SND";
    f.data = snd_file({odd});
    files.push_back(f);
    if (!row.twin.empty() && row.twin.find('\\') == std::string::npos) {
      iso_file t;
      t.name = "TWIN" + std::to_string(k++) + ".SND";
      t.joliet_name = row.twin + ".SND";  // plain ASCII
      t.data = snd_file({twin});
      files.push_back(t);
    }
  }
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("names.iso"), iso_image(files, true).image));
  run_result r = run_on_image(t.file("names.iso"), out.path);
  std::string wavs;
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.shown);
    // Listed under its own name (not dropped for a look-alike backslash),
    // and its WAV files are never made under another's name.
    EXPECT_NE(r.out.find(E + sjis("ファイルの書き込みに失敗しました。") + "in wav_out\nFailure > " +
                         row.shown + "\n\n"),
              std::string::npos);
    if (row.twin.empty() || row.twin.find('\\') != std::string::npos) continue;
    EXPECT_EQ(count(r.out, "done > " + row.twin + "_01.WAV\n"), 1u);
    EXPECT_EQ(read_bytes(out.file(row.twin + "_01.WAV")), expected_wav(twin, 11000));
    wavs += (wavs.empty() ? "" : " ") + row.twin + "_01.WAV";
  }
  EXPECT_EQ(list_dir(out.path), wavs);
}

TEST(WindowsNames, OnlyTheFullNameEndsInSndNotTheShortName) {
  // The search's "*.SND" also matches 8.3 short names: "INTER01.SND~" is
  // "INTE~W4C.SND" to it.
  const std::wstring root = empty_drive();
  const std::vector<int16_t> a = tone(6, 1), b = tone(9, 2), c = tone(4, 3);
  ASSERT_TRUE(put_file(root + L"INTER01.SND", snd_file({a})));
  ASSERT_TRUE(put_file(root + L"INTER01.SND~", snd_file({b, c})));
  ASSERT_TRUE(put_file(root + L"INTER9.SNDX", snd_file({c})));
  temp_dir out;
  run_result r = run_drive(out.path);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV");
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
}

TEST(WindowsFolder, AMappedFolderEndingInATrailByteBackslashIsListedItself) {
  // ソ is 83 5C in code page 932: the folder "ボイスソ" does not end in a
  // separator, and its parent is not what is listed.
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8 in Wine)";
  temp_dir t, out;
  const std::string folder = t.path + "\\" + sjis("ボイスソ");
  ASSERT_NE(CreateDirectoryA(folder.c_str(), nullptr), 0);
  const std::vector<int16_t> a = tone(6, 1);
  ASSERT_TRUE(write_bytes(folder + "\\INTER01.SND", snd_file({a})));
  ASSERT_TRUE(write_bytes(t.file("INTER02.SND"), snd_file({a})));
  run_result r = run_on_image(folder, out.path);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
}

}  // namespace
