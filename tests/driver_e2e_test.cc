// The dialogue and the pass over a drive, run through the built program with
// fixture folders mapped onto drive letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program with a scripted reply to its drive question and compares its whole
// standard output and its exit status, often with the list of WAV files it left. Each test builds
// its own temporary folders, one as the disc and one for the output, so tests share nothing but
// the constants and helpers here. Expected output is put together from dialogue_head() and the
// Shift-JIS text of the messages, so one extra or missing byte fails a test. The cases go from
// refused letters, through drives with nothing to search, to the result line of each file and the
// rules that map a letter to a folder.
const std::string E = "Error!  ";
const std::string k_invalid = E + sjis("ドライブが無効です。\n");
const std::string k_missing = E + sjis("ファイルが存在しません。\n");

// One tiny valid voice file: a record at 0 with one voice of two samples.
bytes one_voice() { return snd_file({{0x0102, -2}}); }

// The .SND names of a folder in the order the file system lists them, which
// is the order the program must handle them in.
std::vector<std::string> listed(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(Dialogue, RepliesThatAreNoDriveLetter) {
  temp_dir disc, out;
  // With a good voice file on the disc, a reply accepted by mistake would show as a "done" line
  // and a WAV.
  ASSERT_TRUE(write_bytes(disc.file("INTER01.SND"), one_voice()));
  struct row {
    const char* what;
    std::string reply;
  };
  // Only the first byte of the reply decides: a valid letter after a blank, or on a second line
  // after a bare Enter, is not looked for.
  const row rows[] = {
      {"empty input", ""},
      {"a digit", "1\n"},
      {"a blank before the letter", std::string(" ") + test_drive_letter() + "\n"},
      {"Enter alone, then a line", std::string("\n") + test_drive_letter() + "\n"},
      {"punctuation", ":\n"},
      {"a byte beyond ASCII", "\xC4\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_result res = run_on_drive(disc.path, out.path, r.reply);
    EXPECT_EQ(res.out, dialogue_head() + k_invalid);
    // 255 means the run ended before any file was handled; once files are being handled, even
    // failing ones leave the status at 0.
    EXPECT_EQ(res.status, 255);
    EXPECT_EQ(list_dir(out.path), "");
  }
}

TEST(Dialogue, LetterFormsThatSelectTheDrive) {
  temp_dir disc;
  ASSERT_TRUE(write_bytes(disc.file("INTER01.SND"), one_voice()));
  const std::string done = "done > INTER01_01.WAV\nSuccess > INTER01\n\n";
  const std::string L(1, test_drive_letter());
  // Keeps the letter's distance from 'A': for 'D' that is 3, and 'a' + 3 is 'd'.
  const std::string l(1, static_cast<char>(L[0] - 'A' + 'a'));
  // Only the first character counts, in either case; the rest of the line
  // goes, and so does a missing line end.
  for (std::string reply : {L + "\n", l + "\n", L, L + "E\n", L + " and more\nsecond line\n"}) {
    SCOPED_TRACE(reply);
    // A new output folder for each reply, so the WAV found below must come from this run and not
    // from an earlier one.
    temp_dir out;
    run_result res = run_on_drive(disc.path, out.path, reply);
    EXPECT_EQ(res.out, dialogue_head() + done);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV");
  }
}

TEST(Dialogue, DrivesWithNothingToSearch) {
  temp_dir empty, no_match, out;
  // Valid voice data under another extension: files are chosen by name, not by content.
  ASSERT_TRUE(write_bytes(no_match.file("INTER01.WAV"), one_voice()));
  fs::create_directory(no_match.file("SUB"));
  ASSERT_TRUE(write_bytes(no_match.file("SUB/INTER01.SND"), one_voice()));  // never entered
  struct row {
    const char* what;
    std::string dir;
  };
  const row rows[] = {
#ifndef _WIN32
      {"a mapped folder that does not exist", empty.file("missing")},
#endif
      {"an empty folder", empty.path},
      {"no entry ends in .SND at the root", no_match.path},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_result res = run_on_drive(r.dir, out.path);
    EXPECT_EQ(res.out, dialogue_head() + k_missing);
    EXPECT_EQ(res.status, 255);
  }
  // Run without run_on_drive, which would supply a mapping. Standard output and status must match
  // those of a folder without voice files.
  run_options o;
  o.reply = "Q\n";  // mapped to nothing at all
  o.cwd = out.path;
  run_result res = run_program(o);
  EXPECT_EQ(res.out, dialogue_head() + k_missing);
  EXPECT_EQ(res.status, 255);
}

TEST(Dialogue, NonVoiceFilesAreSkippedSilently) {
  temp_dir disc, out;
  // Each name ends in .SND, so the search finds something and the missing-file message must not
  // appear. None is a voice name, though: INTE lacks the R, XINTER has INTER in the wrong place,
  // and LAST counts only as the whole base name.
  for (const char* name : {"TITLE.SND", "INTE.SND", "XINTER.SND", "LAST1.SND", "title.snd"}) {
    ASSERT_TRUE(write_bytes(disc.file(name), one_voice()));
  }
  run_result res = run_on_drive(disc.path, out.path);
  EXPECT_EQ(res.out, dialogue_head());
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(list_dir(out.path), "");
}

TEST(Dialogue, EachPickedEntryGetsOneResultLineInListingOrder) {
  temp_dir disc, out;
  ASSERT_TRUE(write_bytes(disc.file("inter01.snd"), one_voice()));
  ASSERT_TRUE(write_bytes(disc.file("Inter02.SND"), one_voice()));
  ASSERT_TRUE(write_bytes(disc.file("last.snd"), one_voice()));
  ASSERT_TRUE(write_bytes(disc.file("TITLE.SND"), one_voice()));
  ASSERT_TRUE(write_bytes(disc.file("INTERLUDE1.SND"), one_voice()));  // 14 characters
  // Entries are picked by name alone, so this directory is tried like a file and must get its own
  // failure line.
  fs::create_directory(disc.file("INTER05.SND"));                      // a directory
#ifndef _WIN32
  fs::create_symlink(disc.file("gone"), disc.file("INTER09.SND"));  // dangling
#endif
  ASSERT_TRUE(write_bytes(disc.file("INTER10.SND"), {}));  // empty

  std::string expected = dialogue_head();
  // Built from the real listing because its order differs between file systems. TITLE.SND matches
  // no branch and so adds nothing.
  for (const std::string& name : listed(disc.path)) {
    if (name == "inter01.snd") expected += "done > inter01_01.WAV\nSuccess > inter01\n\n";
    if (name == "Inter02.SND") expected += "done > Inter02_01.WAV\nSuccess > Inter02\n\n";
    if (name == "last.snd") expected += "done > last_01.WAV\nSuccess > last\n\n";
    if (name == "INTERLUDE1.SND") {
      expected += E + sjis("ファイル名が長すぎます。\n") + "Failure > INTERLUDE1.SND\n\n";
    }
    if (name == "INTER05.SND" || name == "INTER10.SND") {
      expected += E + sjis("メモリが確保できません。") + "in dec_vos\nFailure > " + name + "\n\n";
    }
    if (name == "INTER09.SND") {
      expected += E + sjis("ファイルが見つかりません。> ") + path_on_drive(disc.path, name) +
                  "\nFailure > INTER09.SND\n\n";
    }
  }
  run_result res = run_on_drive(disc.path, out.path);
  EXPECT_EQ(res.out, expected);
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(list_dir(out.path), "Inter02_01.WAV inter01_01.WAV last_01.WAV");
  // The rate follows the name: 11000 for INTER..., 33000 for LAST.SND.
  EXPECT_EQ(read_bytes(out.file("inter01_01.WAV")), expected_wav({0x0102, -2}, 11000));
  EXPECT_EQ(read_bytes(out.file("last_01.WAV")), expected_wav({0x0102, -2}, 33000));
}

#ifndef _WIN32
// Standard output keeps its bytes; standard error says where the letter led.
TEST(FirstRun, EachDeadEndSaysOnStandardErrorWhereTheLetterLed) {
  // The empty Wine prefix makes sure no real Wine drive on the host answers for Q, and gives the
  // note a known path.
  temp_dir disc, out, wine;
  ASSERT_TRUE(write_bytes(disc.file("NOTES.TXT"), {'h', 'i'}));
  const std::string no_image = disc.file("NOTES.TXT"), missing = disc.file("missing.iso");
  // /mnt/q is a fixed path that no variable can redirect, so a host that has it cannot show the
  // unmapped case.
  if (fs::exists("/mnt/q")) GTEST_SKIP() << "/mnt/q exists here: the letter Q is mapped";
  const std::string q_note =
      "velmora-voice: drive Q is not mapped: VELMORA_DRIVE_Q is not set and neither " + wine.path +
      "/dosdevices/q: nor /mnt/q exists; set VELMORA_DRIVE_Q to the disc's drive, folder or "
      "image, e.g. VELMORA_DRIVE_Q=/dev/sr0 velmora-voice\n";
  struct row {
    const char* what;
    std::string reply, mapped, err;
  };
  const row rows[] = {
      {"a letter mapped to nothing", "Q\n", "", q_note},
      {"a lower-case letter mapped to nothing: the variable in upper case", "q\n", "", q_note},
      {"a mapping that names nothing", "D\n", missing,
       "velmora-voice: VELMORA_DRIVE_D is " + missing + ", which does not exist\n"},
      {"a mapping that names a file that is no image", "D\n", no_image,
       "velmora-voice: VELMORA_DRIVE_D is " + no_image +
           ", which cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, CloneCD, "
           "Alcohol, Nero or CHD)\n"},
      {"a folder without a voice file", "D\n", out.path,
       "velmora-voice: no .SND file in " + out.path + "\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_options o;
    o.reply = r.reply;
    o.cwd = out.path;
    o.env["WINEPREFIX"] = wine.path;
    // An empty mapping in a row means the variable is left unset, not set to an empty string.
    if (!r.mapped.empty()) o.env["VELMORA_DRIVE_D"] = r.mapped;
    run_result res = run_program(o);
    EXPECT_EQ(res.out, dialogue_head() + k_missing);
    EXPECT_EQ(res.status, 255);
    EXPECT_EQ(res.err, r.err);
  }
}

// Hosts without drive letters map a letter onto a folder.
TEST(DriveMapping, RulesApplyInOrder) {
  // The two folders hold differently named voice files, so the WAV name in the output tells which
  // mapping was used.
  temp_dir by_env, wine, out;
  ASSERT_TRUE(write_bytes(by_env.file("INTER01.SND"), one_voice()));
  fs::create_directories(wine.file("dosdevices"));
  temp_dir wine_disc;
  ASSERT_TRUE(write_bytes(wine_disc.file("LAST.SND"), one_voice()));
  fs::create_directory_symlink(wine_disc.path, wine.file("dosdevices/d:"));

  run_options o;
  o.reply = "d\n";
  o.cwd = out.path;
  o.env["WINEPREFIX"] = wine.path;
  o.env["VELMORA_DRIVE_D"] = by_env.path;
  // Both mappings exist at this point, so INTER01 shows that the variable wins over the Wine
  // drive.
  EXPECT_EQ(run_program(o).out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");

  // An empty variable does not count; the Wine drive is next.
  o.env["VELMORA_DRIVE_D"] = "";
  EXPECT_EQ(run_program(o).out, dialogue_head() + "done > LAST_01.WAV\nSuccess > LAST\n\n");

  // Without WINEPREFIX the default prefix is ~/.wine.
  temp_dir home;
  fs::create_directories(home.file(".wine/dosdevices"));
  // Leads to the INTER01 folder, unlike the earlier prefix, so a run still using the old prefix
  // would print LAST and fail.
  fs::create_directory_symlink(by_env.path, home.file(".wine/dosdevices/d:"));
  o.env.erase("WINEPREFIX");
  o.env["HOME"] = home.path;
  // An empty WINEPREFIX counts as none, and the search goes on to .wine under HOME.
  // VELMORA_DRIVE_D is still empty from the step before.
  o.env["WINEPREFIX"] = "";
  EXPECT_EQ(run_program(o).out, dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n");
}
#endif

}  // namespace
