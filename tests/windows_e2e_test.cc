// The Windows host: names the ANSI code page cannot hold, names that would be
// paths, names that differ only in case, the short names the search also
// matches, folders ending in a double-byte character, long paths of
// temporaries, the console's Ctrl-C and its closing. The name cases run under the code
// page they are made for: 1252 by default, 932 in a Japanese locale (see
// tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive_map.h"
#include "platform/new_file.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"

namespace fs = std::filesystem;

// Under Wine: copies the file from into folder (both Windows paths) under
// name, a host name that Windows could not create ("A\\B.SND"), with the
// host's cp. False where that cannot be done (tests/host_support_win32.cc).
bool host_copy_as(const std::string& from, const std::string& folder, const std::string& name);
// Removes what host_copy_as made.
bool host_remove(const std::string& folder, const std::string& name);

namespace {

const std::string E = "Error!  ";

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

// The bytes of the file at a wide path ("" when it does not open).
std::string read_wide(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

std::string utf8_of(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// The names in a folder, UTF-8, sorted, one blank between: whatever the
// ANSI code page can hold.
std::string list_wide(const std::string& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((wide(dir) + L"\\*").c_str(), &found);
  std::vector<std::string> names;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = found.cFileName;
      if (n != L"." && n != L"..") names.push_back(utf8_of(n));
    } while (FindNextFileW(h, &found) != 0);
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::string as_text(const bytes& b) { return std::string(b.begin(), b.end()); }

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
            {"INTER\xE2\x98\x83", "INTER?", ""}};       // ☃: none
  }
  if (GetACP() == 1252) {
    return {{"INTER\xC4\x81", "INTER?", "INTERa"},  // ā: best fit a
            {"INTER\xE2\x98\x83", "INTER?", ""}};   // ☃: none
  }
  return {};
}

// How many rows are shown as shown: '?' stands for more than one character.
size_t shown_as(const std::vector<odd_name>& rows, const std::string& shown) {
  return static_cast<size_t>(
      std::count_if(rows.begin(), rows.end(), [&](const odd_name& r) { return r.shown == shown; }));
}

TEST(WindowsNames, AFolderNameTheCodePageCannotHoldIsReadAsItselfNeverAsALookAlike) {
  // Listed, opened and written wide: "INTERé.SND" under code page 932 is
  // itself, and never "INTERe.SND", its best fit, nor "INTER\X.SND" for
  // "INTER¥X.SND". Standard output shows it in the code page, '?' for what
  // the code page cannot hold.
  const std::vector<odd_name> rows = odd_names();
  if (rows.empty()) GTEST_SKIP() << "needs the ANSI code page 932 or 1252";
  const std::wstring root = empty_drive();
  const std::vector<int16_t> odd = tone(5, 1), twin = tone(7, 2), inner = tone(3, 4);
  CreateDirectoryW((root + L"INTER").c_str(), nullptr);  // holds the twin "INTER\X.SND"
  ASSERT_TRUE(put_file(root + L"INTER\\X.SND", snd_file({inner})));
  std::vector<std::string> wavs;
  for (const odd_name& row : rows) {
    if (!put_file(root + wide(row.utf8 + ".SND"), snd_file({odd}))) {
      GTEST_SKIP() << "the host's locale cannot name " << row.shown << " (run with LANG=C.UTF-8)";
    }
    wavs.push_back(row.utf8 + "_01.WAV");
    if (!row.twin.empty() && row.twin.find('\\') == std::string::npos) {
      ASSERT_TRUE(write_bytes(std::string(1, test_drive_letter()) + ":\\" + row.twin + ".SND",
                              snd_file({twin})));
      wavs.push_back(row.twin + "_01.WAV");
    }
  }
  temp_dir out;
  run_result r = run_drive(out.path);
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(count(r.out, "done > " + row.shown + "_01.WAV\nSuccess > " + row.shown + "\n\n"),
              shown_as(rows, row.shown));
    EXPECT_EQ(read_wide(wide(out.path + "\\" + row.utf8 + "_01.WAV")),
              as_text(expected_wav(odd, 11000)));
    if (row.twin.empty() || row.twin.find('\\') != std::string::npos) continue;
    // The look-alike is read once, as itself.
    EXPECT_EQ(count(r.out, "Success > " + row.twin + "\n"), 1u);
    EXPECT_EQ(read_bytes(out.file(row.twin + "_01.WAV")), expected_wav(twin, 11000));
  }
  std::sort(wavs.begin(), wavs.end());
  std::string want;
  for (const std::string& w : wavs) want += (want.empty() ? "" : " ") + w;
  EXPECT_EQ(list_wide(out.path), want);  // nothing of the folder INTER
  EXPECT_EQ(r.out.find("Failure"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

TEST(WindowsNames, AJolietNameTheCodePageCannotHoldWritesItsOwnWavNeverAnothers) {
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
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(count(r.out, "done > " + row.shown + "_01.WAV\nSuccess > " + row.shown + "\n\n"),
              shown_as(rows, row.shown));
    EXPECT_EQ(read_wide(wide(out.path + "\\" + row.utf8 + "_01.WAV")),
              as_text(expected_wav(odd, 11000)));
    if (row.twin.empty() || row.twin.find('\\') != std::string::npos) continue;
    EXPECT_EQ(count(r.out, "done > " + row.twin + "_01.WAV\n"), 1u);
    EXPECT_EQ(read_bytes(out.file(row.twin + "_01.WAV")), expected_wav(twin, 11000));
  }
  EXPECT_EQ(r.out.find("Failure"), std::string::npos) << r.out;
}

TEST(WindowsNames, AMappingTheCodePageCannotHoldIsTakenExactly) {
  // The ANSI form of the environment is made with best fit: the variable's
  // "voicé.iso" would be read as "voice.iso", another image. Read wide, the
  // mapping is the variable's own text.
  std::vector<odd_name> rows = odd_names();
  if (rows.empty()) GTEST_SKIP() << "needs the ANSI code page 932 or 1252";
  for (const odd_name& row : rows) {
    SCOPED_TRACE(row.shown);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_DRIVE_Q", wide("C:\\rips\\" + row.utf8).c_str()));
    EXPECT_EQ(drive_mapping('q'), "C:\\rips\\" + row.utf8);
  }
  SetEnvironmentVariableW(L"VELMORA_DRIVE_Q", nullptr);
}

TEST(WindowsNames, AFolderEntryWhoseNameHoldsABackslashOrAColonIsNeverOpenedAsAPath) {
  // Under Wine a host file may be named "INTERa\\X.SND": opened, that would be
  // X.SND in the folder INTERa, another file, and its WAVs would go into a
  // folder. ":" would name a stream.
  const std::wstring root = empty_drive();
  const std::string drive = std::string(1, test_drive_letter()) + ":\\";
  const std::vector<int16_t> odd = tone(5, 1), inner = tone(7, 2);
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("odd.SND"), snd_file({odd})));
  for (const char* name : {"INTERa\\X.SND", "INTER:Y.SND"}) {
    if (!host_copy_as(t.file("odd.SND"), drive, name)) {
      GTEST_SKIP() << "needs Wine and the host's cp to make " << name;
    }
  }
  // What the backslash would open: X.SND in the folder INTERa.
  ASSERT_NE(CreateDirectoryW((root + L"INTERa").c_str(), nullptr), 0);
  ASSERT_TRUE(put_file(root + L"INTERa\\X.SND", snd_file({inner})));
  run_result r = run_drive(out.path);
  std::string want = dialogue_head();
  for (const char* name : {"INTER:Y.SND", "INTERa\\X.SND"}) {
    const std::string line =
        E + sjis("ファイルが見つかりません。> ") + drive + name + "\nFailure > " + name + "\n\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << name;
    want += line;
  }
  EXPECT_EQ(r.out.size(), want.size());  // those two lines and nothing else
  EXPECT_EQ(list_dir(out.path), "");
  EXPECT_EQ(r.status, 0);
  // Only the host can remove them; the next test's drive must be empty.
  for (const char* name : {"INTERa\\X.SND", "INTER:Y.SND"}) EXPECT_TRUE(host_remove(drive, name));
}

TEST(WindowsNames, JolietNamesThatDifferOnlyInCaseNeverReplaceEachOthersWavs) {
  // Joliet keeps INTER01.SND and inter01.snd apart; a Windows folder does
  // not: inter01_01.WAV would replace INTER01_01.WAV.
  const std::vector<int16_t> a = tone(6, 1), b = tone(8, 2), c = tone(9, 3);
  iso_file upper, lower;
  upper.name = "INTER01.SND";
  upper.data = snd_file({a, b});
  lower.name = "INTER01L.SND";
  lower.joliet_name = "inter01.snd";
  lower.data = snd_file({c});
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("case.iso"), iso_image({upper, lower}, true).image));
  run_result r = run_on_image(t.file("case.iso"), out.path);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n" + E +
                       sjis("ファイルの書き込みに失敗しました。") +
                       "in wav_out\nFailure > inter01\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), expected_wav(b, 11000));
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV");
  // A second run replaces the first run's WAVs, as any files from before.
  r = run_on_image(t.file("case.iso"), out.path);
  EXPECT_NE(r.out.find("done > INTER01_02.WAV\nSuccess > INTER01\n\n"), std::string::npos);
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV");
}

TEST(WindowsNames, TheNoteOnAMappingOutsideAsciiSeesWhatIsThere) {
  // The mapping is in the ANSI code page; a narrow look-up would read its
  // bytes as UTF-8 and call an existing folder or file missing.
  std::string folder, image;
  if (GetACP() == 932) {
    folder = "空", image = "ボイス.iso";
  } else if (GetACP() == 1252) {
    folder = "Stimm\xC3\xA9", image = "V\xC3\xB6ice.iso";
  } else {
    GTEST_SKIP() << "needs the ANSI code page 932 or 1252";
  }
  temp_dir t;
  const std::string base = t.path + "\\";
  ASSERT_NE(CreateDirectoryW(wide(base + folder).c_str(), nullptr), 0);
  ASSERT_TRUE(put_file(wide(base + image), bytes(5000, 7)));  // no disc image
  struct row {
    std::string utf8;
    bool there, folder;
  };
  const row rows[] = {{folder, true, true}, {image, true, false}, {"x" + image, false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.utf8);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_DRIVE_Q", wide(base + r.utf8).c_str()));
    const std::string note = drive_note('Q');
    EXPECT_EQ(note.find("which does not exist") != std::string::npos, !r.there) << note;
    EXPECT_EQ(note.empty(), r.folder) << note;  // an empty folder is searched, and says so itself
  }
  SetEnvironmentVariableW(L"VELMORA_DRIVE_Q", nullptr);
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

// A folder whose full path is length characters long, below base.
std::string deep_folder(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() + 1 < length) {
    size_t part = std::min<size_t>(length - path.size() - 1, 100);
    path += '\\';
    path.append(part, 'd');
    std::wstring w(path.begin(), path.end());
    if (CreateDirectoryW((L"\\\\?\\" + w).c_str(), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return "";
    }
  }
  return path;
}

TEST(WindowsLongPaths, ATemporaryPastTheClassicPathLimitIsMadeAndPutInPlace) {
  // A folder where the WAV's full name fits 260 characters and the
  // temporary's does not; and one deeper still, where neither does.
  temp_dir t;
  for (size_t length : {240u, 300u}) {
    SCOPED_TRACE(length);
    const std::string folder = deep_folder(t.path, length);
    ASSERT_FALSE(folder.empty());
    const std::string wav = folder + "\\INTER01_01.WAV";
    const std::string temp =
        folder + "\\.INTER01_01.WAV." + std::to_string(new_file_process_id()) + "-0.tmp";
    ASSERT_EQ(new_file_replaceable(wav.c_str(), nullptr), 0);
    bool exists = true;
    new_file f = new_file_create(temp.c_str(), &exists);
    ASSERT_NE(f, -1);
    EXPECT_FALSE(exists);
    const uint8_t head[2] = {'R', 'I'}, body[2] = {'F', 'F'};
    EXPECT_EQ(new_file_write(f, head, 2, body, 2), 0);
    EXPECT_EQ(new_file_close(f), 0);
    EXPECT_EQ(new_file_replace(temp.c_str(), wav.c_str()), 0);
    new_file_disarm();
    EXPECT_EQ(new_file_replaceable(wav.c_str(), nullptr), 1);
    std::wstring w(wav.begin(), wav.end());
    HANDLE h = CreateFileW((L"\\\\?\\" + w).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char got[8] = {};
    DWORD n = 0;
    ReadFile(h, got, sizeof got, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(got, n), "RIFF");
    // A second one, abandoned: removed by its name.
    f = new_file_create(temp.c_str(), &exists);
    ASSERT_NE(f, -1);
    new_file_close(f);
    new_file_remove(temp.c_str());
    new_file_disarm();
    std::wstring tw(temp.begin(), temp.end());
    EXPECT_EQ(GetFileAttributesW((L"\\\\?\\" + tw).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(WindowsLongPaths, AWholeRunInAFolderOfTwoHundredFortyCharacters) {
  // Wine does not hold the current folder to the classic limit, so this
  // shows only that the temporaries there are made and put in place.
  temp_dir t;
  const std::string out = deep_folder(t.path, 240);
  ASSERT_FALSE(out.empty());
  const std::wstring root = empty_drive();
  const std::vector<int16_t> a = tone(6, 1), b = tone(300, 2);
  ASSERT_TRUE(put_file(root + L"INTER01.SND", snd_file({a, b})));
  run_result r = run_drive(out);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n");
  EXPECT_EQ(list_dir(out), "INTER01_01.WAV INTER01_02.WAV");
  EXPECT_EQ(read_bytes(out + "\\INTER01_01.WAV"), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(out + "\\INTER01_02.WAV"), expected_wav(b, 11000));
}

// A console event as Windows delivers it: a new thread of the process at
// CtrlRoutine, which runs the handlers and then ends the process.
[[noreturn]] void press_console_event(DWORD event) {
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
  if (routine == nullptr) std::exit(3);
  CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(uintptr_t{event}), 0, nullptr);
  Sleep(INFINITE);
  std::exit(4);
}

[[noreturn]] void press_ctrl_c() { press_console_event(CTRL_C_EVENT); }

// How the default handler ends the process after a Ctrl-C: Windows with
// STATUS_CONTROL_C_EXIT, Wine with 0.
bool ended_by_ctrl_c(int code) {
  return code == 0 || static_cast<DWORD>(code) == DWORD{0xC000013A};
}

// Death tests start this program again, which runs the test from its start: a
// fixed folder, not a fresh one, is where both halves meet.
std::string ctrl_c_folder() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  std::string dir = std::string(base) + "vv-ctrl-c";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

TEST(WindowsCtrlC, RemovesTheTemporaryFromTheMomentItsCreateSucceededAndNothingElse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = ctrl_c_folder();
  const std::string planted = dir + "\\.X.WAV.planted.tmp", made = dir + "\\.X.WAV.made.tmp";
  if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
    DeleteFileA(made.c_str());
    ASSERT_TRUE(write_bytes(planted, bytes(3, 7)));
  }
  // A name armed, whose create then finds another's file in the way.
  EXPECT_EXIT(
      {
        bool exists = false;
        new_file_arm(planted.c_str());
        if (new_file_create(planted.c_str(), &exists) != -1 || !exists) std::exit(2);
        press_ctrl_c();
      },
      ended_by_ctrl_c, "");
  EXPECT_EQ(read_bytes(planted), bytes(3, 7));
  // A file just created, the event coming before the caller armed it.
  EXPECT_EXIT(
      {
        bool exists = false;
        if (new_file_create(made.c_str(), &exists) == -1) std::exit(2);
        press_ctrl_c();
      },
      ended_by_ctrl_c, "");
  EXPECT_EQ(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Set before the program's own handler, so called after it: tells the main
// thread that the program's handler has run, then holds the process a while.
HANDLE g_handled = nullptr;

BOOL WINAPI after_ours(DWORD) {
  SetEvent(g_handled);
  Sleep(1000);
  return FALSE;
}

TEST(WindowsCtrlC, ACtrlCBeforeTheCreateEndsTheProcessBeforeTheFileIsMade) {
  // The handler runs on a thread of its own while the main thread goes on: a
  // create that comes after the handler looked for the file must never run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = ctrl_c_folder();
  const std::string temp = dir + "\\.X.WAV.late.tmp";
  if (GTEST_FLAG_GET(internal_run_death_test).empty()) DeleteFileA(temp.c_str());
  EXPECT_EXIT(
      {
        g_handled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(after_ours, TRUE);
        new_file_arm(temp.c_str());
        new_file_disarm();  // the program's handler is in place
        new_file_arm(temp.c_str());
        std::thread(press_ctrl_c).detach();
        WaitForSingleObject(g_handled, INFINITE);
        bool exists = false;
        new_file f = new_file_create(temp.c_str(), &exists);
        if (f != -1) new_file_close(f);
        Sleep(INFINITE);
      },
      ended_by_ctrl_c, "");
  EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(WindowsCtrlC, ClosingTheConsoleOrAnEndThatRunsNoHandlerRemovesTheTemporary) {
  // The console's close event runs the handlers as Ctrl-C does. A closed
  // terminal under Wine runs none: SIGHUP ends the process at once, as
  // TerminateProcess does here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = ctrl_c_folder();
  const std::string closed = dir + "\\.X.WAV.closed.tmp", ended = dir + "\\.X.WAV.ended.tmp";
  if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
    DeleteFileA(closed.c_str());
    DeleteFileA(ended.c_str());
  }
  const uint8_t head[4] = {'R', 'I', 'F', 'F'};
  EXPECT_EXIT(
      {
        bool exists = false;
        new_file f = new_file_create(closed.c_str(), &exists);
        if (f == -1 || new_file_write(f, head, 4, nullptr, 0) != 0) std::exit(2);
        press_console_event(CTRL_CLOSE_EVENT);
      },
      [](int) { return true; }, "");
  EXPECT_EQ(GetFileAttributesA(closed.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EXIT(
      {
        bool exists = false;
        new_file f = new_file_create(ended.c_str(), &exists);
        if (f == -1 || new_file_write(f, head, 4, nullptr, 0) != 0) std::exit(2);
        TerminateProcess(GetCurrentProcess(), 7);
        Sleep(INFINITE);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(GetFileAttributesA(ended.c_str()), INVALID_FILE_ATTRIBUTES);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// Runs the program with the reply Q and VELMORA_DRIVE_Q set to mapping (UTF-8,
// given over wide), the WAVs into out_dir.
run_result run_mapped(const std::string& mapping, const std::string& out_dir) {
  run_options o;
  o.reply = "Q\n";
  o.cwd = out_dir;
  if (!mapping.empty()) o.env["VELMORA_DRIVE_Q"] = mapping;
  return run_program(o);
}

}  // namespace

TEST(WindowsWidePaths, AFolderAnImageAndASheetNamedBeyondTheCodePageAreRead) {
  // "ボイス" is beyond code page 1252, "voicé" beyond 932: whichever runs, one
  // of them is, and both must read alike. The sheet names its data file in
  // UTF-8.
  const std::vector<int16_t> a = tone(6, 1), b = tone(9, 2);
  iso_file f;
  f.name = "INTER01.SND";
  f.data = snd_file({a, b});
  const bytes image = iso_image({f}, true).image;
  for (const std::string stem : {"\xE3\x83\x9C\xE3\x82\xA4\xE3\x82\xB9", "voic\xC3\xA9"}) {
    temp_dir t;
    const std::string base = t.path + "\\" + stem;
    ASSERT_NE(CreateDirectoryW(wide(base).c_str(), nullptr), 0);
    ASSERT_TRUE(put_file(wide(base + "\\INTER01.SND"), snd_file({a, b})));
    ASSERT_TRUE(put_file(wide(base + ".iso"), image));
    ASSERT_TRUE(put_file(wide(base + ".bin"), image));
    const std::string sheet =
        "FILE \"" + stem + ".bin\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n";
    ASSERT_TRUE(put_file(wide(base + ".cue"), bytes(sheet.begin(), sheet.end())));
    for (const std::string& mapped : {base, base + ".iso", base + ".cue"}) {
      SCOPED_TRACE(mapped);
      temp_dir out;
      run_result r = run_mapped(mapped, out.path);
      EXPECT_EQ(r.out, dialogue_head() +
                           "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), expected_wav(b, 11000));
    }
  }
}

TEST(WindowsReasons, EveryLetterThatLeadsNowhereSaysWhyInUtf8WhenRedirected) {
  // Standard error here is a file: the whole line in UTF-8, the mapping's
  // name as it was given, whatever the code page.
  temp_dir t;
  const std::string odd = t.path + "\\\xE3\x83\x9C\xE3\x82\xA4\xE3\x82\xB9";
  ASSERT_NE(CreateDirectoryW(wide(odd).c_str(), nullptr), 0);
  ASSERT_TRUE(put_file(wide(odd + "\\x.iso"), bytes(5000, 7)));
  const std::string me = "velmora-voice: ";
  struct row {
    const char* what;
    char letter;
    std::string mapping, line;
  };
  const std::string drive = std::string(1, test_drive_letter());
  const row rows[] = {
      {"no such drive", 'K', "",
       me + "there is no drive K: and VELMORA_DRIVE_K is not set; set VELMORA_DRIVE_K to the "
            "disc's folder or image, e.g. set VELMORA_DRIVE_K=C:\\rips\\disc.iso\n"},
      {"a real drive without .SND", drive[0], "", me + "no .SND file in " + drive + ":\\\n"},
      {"an empty folder", 'Q', odd, me + "no .SND file in " + odd + "\n"},
      {"nothing there", 'Q', odd + "\\none.iso",
       me + "VELMORA_DRIVE_Q is " + odd + "\\none.iso, which does not exist\n"},
      {"a file that is no image", 'Q', odd + "\\x.iso",
       me + "VELMORA_DRIVE_Q is " + odd +
           "\\x.iso, which cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, "
           "CloneCD, Alcohol, Nero or CHD)\n"},
  };
  empty_drive();
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    temp_dir out;
    run_options o;
    o.reply = std::string(1, w.letter) + "\n";
    o.cwd = out.path;
    if (!w.mapping.empty()) o.env["VELMORA_DRIVE_Q"] = w.mapping;
    run_result r = run_program(o);
    EXPECT_EQ(r.err, w.line);
    EXPECT_EQ(r.status, 255);
    // Standard output keeps the program's own Shift-JIS text alone.
    EXPECT_EQ(r.out, dialogue_head() + E + sjis("ファイルが存在しません。") + "\n");
  }
}

TEST(WindowsTemporaries, ARunRemovesTheTemporariesOfEndedProcessesAndNothingElse) {
  // What a hard kill leaves in the moments the mark for deletion does not
  // cover: an empty temporary (killed right after its create) and a whole one
  // (killed between taking the mark back and the rename).
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  wchar_t cmd[] = L"cmd.exe /c exit 0";
  ASSERT_NE(CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &si, &pi),
            0);
  WaitForSingleObject(pi.hProcess, INFINITE);
  const std::string dead = std::to_string(pi.dwProcessId);
  CloseHandle(pi.hProcess);  // the number is free again from here on
  CloseHandle(pi.hThread);
  const std::string alive = std::to_string(GetCurrentProcessId());
  const std::vector<int16_t> a = tone(6, 1);
  const std::wstring root = empty_drive();
  ASSERT_TRUE(put_file(root + L"INTER01.SND", snd_file({a})));
  temp_dir out;
  const std::string o = out.path + "\\";
  const std::string empty_left = ".INTER01_01.WAV." + dead + "-0.tmp";
  const std::string whole_left = ".INTER01_02.WAV." + dead + "-1.tmp";
  const std::string odd_left = ".\xE3\x83\x9C_01.WAV." + dead + "-2.tmp";  // beyond 1252
  const std::string live = ".INTER01_01.WAV." + alive + "-0.tmp";
  const std::string other = ".notes." + dead + ".tmp";  // not the pattern
  const std::string folder = ".D.WAV." + dead + "-3.tmp";
  ASSERT_TRUE(put_file(wide(o + empty_left), bytes()));
  ASSERT_TRUE(put_file(wide(o + whole_left), expected_wav(a, 11000)));
  ASSERT_TRUE(put_file(wide(o + odd_left), bytes(10, 1)));
  ASSERT_TRUE(put_file(wide(o + live), bytes(10, 1)));
  ASSERT_TRUE(put_file(wide(o + other), bytes(10, 1)));
  ASSERT_NE(CreateDirectoryW(wide(o + folder).c_str(), nullptr), 0);
  // One still open elsewhere under an ended number (a share's writer on
  // another machine) is in use, and stays.
  const std::string held = ".INTER09_01.WAV." + dead + "-4.tmp";
  HANDLE h = CreateFileW(wide(o + held).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  run_result r = run_drive(out.path);
  CloseHandle(h);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");
  std::vector<std::string> want = {"INTER01_01.WAV", live, other, folder, held};
  std::sort(want.begin(), want.end());
  std::string listing;
  for (const std::string& n : want) listing += (listing.empty() ? "" : " ") + n;
  EXPECT_EQ(list_wide(out.path), listing);
  RemoveDirectoryW(wide(o + folder).c_str());
}

TEST(WindowsTemporaries, HardKillsAtAnyMomentLeaveNoTemporaryAfterTheNextRun) {
  // Ended at once (TerminateProcess: no handler runs, as with a kill from the
  // task manager) at moments spread over a run of many small WAVs, some of
  // them fall between a create and its mark or between taking the mark back
  // and the rename. Whatever those leave, the next whole run removes; no WAV
  // ever holds anything but its own bytes.
  std::vector<std::vector<int16_t>> voices;
  for (int k = 0; k < 200; ++k) voices.push_back(tone(40, k));
  const std::wstring root = empty_drive();
  ASSERT_TRUE(put_file(root + L"INTER01.SND", snd_file(voices)));
  temp_dir out;
  const std::wstring exe = wide(VV_PROGRAM[0] == '/' ? "Z:" + std::string(VV_PROGRAM) : VV_PROGRAM);
  const std::wstring cwd = wide(out.path);
  size_t left_by_kills = 0;
  for (int kill = 0; kill < 24; ++kill) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read, in_write;
    ASSERT_NE(CreatePipe(&in_read, &in_write, &inherit, 0), 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + exe + L"\"";
    ASSERT_NE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             cwd.c_str(), &si, &pi),
              0);
    CloseHandle(in_read);
    CloseHandle(nul);
    const std::string reply = std::string(1, test_drive_letter()) + "\n";
    DWORD put = 0;
    WriteFile(in_write, reply.data(), static_cast<DWORD>(reply.size()), &put, nullptr);
    CloseHandle(in_write);
    // Spread over the run: the first WAVs come after the process starts.
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(30 + kill * 7)) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 9);
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    const std::string names = list_wide(out.path);
    left_by_kills += count(names, ".tmp");
  }
  run_result r = run_drive(out.path);
  EXPECT_NE(r.out.find("Success > INTER01\n"), std::string::npos);
  const std::string names = list_wide(out.path);
  EXPECT_EQ(count(names, ".tmp"), 0u) << names;
  EXPECT_EQ(count(names, ".WAV"), voices.size());
  char wav[32];
  for (size_t k = 0; k < voices.size(); ++k) {
    std::snprintf(wav, sizeof wav, "INTER01_%02d.WAV", static_cast<int>(k + 1));
    EXPECT_EQ(read_bytes(out.file(wav)), expected_wav(voices[k], 11000)) << wav;
  }
  // How many the kills left for the run to remove, for whoever reads the log.
  std::printf("temporaries seen after the kills: %zu\n", left_by_kills);
}

TEST(WindowsNames, AShiftJisPrimaryNameThatIsAlsoUtf8IsReadAsShiftJis) {
  // The primary name "INTER" E3 83 A1 is Shift-JIS (a kanji, then a
  // half-width "｡") and also UTF-8 ("メ"). Under code page 932 a disc's bytes
  // are Shift-JIS: standard output gives them back as they are, and the WAV is
  // named by their Shift-JIS reading.
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8 in Wine)";
  const std::string raw = "INTER\xE3\x83\xA1";
  const std::vector<int16_t> a = tone(6, 1);
  iso_file f;
  f.name = raw + ".SND";
  f.data = snd_file({a});
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("sjis.iso"), iso_image({f}, false).image));
  run_result r = run_on_image(t.file("sjis.iso"), out.path);
  EXPECT_EQ(r.out, dialogue_head() + "done > " + raw + "_01.WAV\nSuccess > " + raw + "\n\n");
  std::wstring wide_name(3, L'\0');
  MultiByteToWideChar(932, 0, raw.data() + 5, 3, wide_name.data(), 3);
  wide_name.resize(wcslen(wide_name.c_str()));
  EXPECT_EQ(read_wide(wide(out.path) + L"\\INTER" + wide_name + L"_01.WAV"),
            as_text(expected_wav(a, 11000)));
}
