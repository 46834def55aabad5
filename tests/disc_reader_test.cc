// The disc image reader in process: cue sheets as text, names as a lettered
// host shows them, and an image cut short at every length.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "disc/cue_sheet.h"
#include "disc/disc_image.h"
#include "platform/image_file.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

namespace {

// Each row feeds a sheet's text to cue_parse and compares the data track it picks. Rows that must
// be refused have -1 as their result and leave the other columns empty, because the loop skips
// them.
TEST(CueSheet, FormsRipToolsWrite) {
  struct row {
    const char* what;
    std::string text;
    int result;
    std::string file;
    uint32_t sector_size;
    // In frames of 75 to the second, taken from the data track's INDEX 01 and not its INDEX 00:
    // 01:00:01 gives 60 * 75 + 1 = 4501. A track without an index starts at 0.
    uint64_t start;
    // Compared with t.file, the position of the data track's file in t.files, so the files before
    // it stay in that list. Two files of CDG tracks ahead of the data file give 2.
    size_t files_before;
  };
  // With several data tracks, the expected one is the first data track of the last session that
  // has one. In the row with tracks at 00:00:10 and 00:00:20 of session 2 that is the first, at
  // frame 10; a last session of audio alone falls back to the session before it.
  const row rows[] = {
      {"quoted, blanks and parentheses", "FILE \"A b (Track 1).bin\" BINARY\nTRACK 01 MODE1/2352\n",
       0, "A b (Track 1).bin", 2352, 0, 0},
      {"bare name with its type", "FILE my disc.bin BINARY\nTRACK 01 MODE2/2352\n", 0,
       "my disc.bin", 2352, 0, 0},
      {"bare name without a type", "FILE disc.iso\nTRACK 01 MODE1/2048\n", 0, "disc.iso", 2048, 0,
       0},
      {"tabs, CR line ends, lower case",
       "\tfile\t\"x.bin\"\tbinary\rtrack 1 mode1/2352\rindex 1 00:02:00\r", 0, "x.bin", 2352, 150,
       0},
      {"audio first in files of their own",
       "FILE \"t1.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"t2.bin\" BINARY\n"
       "TRACK 02 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 01:00:01\nTRACK 03 AUDIO\n"
       "INDEX 01 09:00:00\n",
       0, "t2.bin", 2352, 4501, 1},
      {"no closing quote", "FILE \"x.bin BINARY\nTRACK 01 MODE1/2352\n", -1, "", 0, 0, 0},
      {"a bare name and a word that is no type", "FILE t2.bin AUDIO\nTRACK 01 MODE1/2352\n", -1, "",
       0, 0, 0},
      {"CDG tracks are audio",
       "FILE a.bin BINARY\nTRACK 01 CDG\nFILE b.bin BINARY\n"
       "TRACK 02 CDG\nFILE c.bin BINARY\nTRACK 03 MODE1/2352\n",
       0, "c.bin", 2352, 0, 2},
      {"CDG alone", "FILE x.bin BINARY\nTRACK 01 CDG\n", -1, "", 0, 0, 0},
      {"a last session of two data tracks: its first",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\nTRACK 02 MODE2/2352\n"
       "INDEX 01 00:00:10\nTRACK 03 MODE1/2048\nINDEX 01 00:00:20\n",
       0, "a.bin", 2352, 10, 0},
      {"a track before any file", "TRACK 01 MODE1/2352\nFILE x.bin BINARY\n", -1, "", 0, 0, 0},
      {"audio alone", "FILE x.bin BINARY\nTRACK 01 AUDIO\n", -1, "", 0, 0, 0},
      {"a mode not read here", "FILE x.bin BINARY\nTRACK 01 CDI/2336\n", -1, "", 0, 0, 0},
      {"Mode 2 without sync and header", "FILE x.bin BINARY\nTRACK 01 MODE2/2336\n", 0, "x.bin",
       2336, 0, 0},
      {"a malformed index", "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 1:2\n", -1, "", 0, 0,
       0},
      {"the last second and frame", "FILE x.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 99:59:74\n",
       0, "x.bin", 2352, (99 * 60 + 59) * 75 + 74, 0},
      {"99 FILE lines",
       [] {
         std::string s;
         // 98 files here and one more below make 99, the largest count accepted, and put the data
         // file at position 98. The repeated track number 01 is no ground for refusal.
         for (int i = 0; i < 98; ++i) s += "FILE a.bin BINARY\nTRACK 01 AUDIO\n";
         return s + "FILE d.bin BINARY\nTRACK 99 MODE1/2352\n";
       }(),
       0, "d.bin", 2352, 0, 98},
      {"100 FILE lines",
       [] {
         std::string s;
         // 99 lines here and the one below make 100, one above the limit, so the whole sheet is
         // refused although its last track is a well-formed data track.
         for (int i = 0; i < 99; ++i) s += "FILE a.bin BINARY\n";
         return s + "FILE d.bin BINARY\nTRACK 01 MODE1/2352\n";
       }(),
       -1, "", 0, 0, 0},
      {"two sessions: the second's first data track",
       "REM SESSION 01\nFILE a.bin BINARY\nTRACK 01 MODE1/2352\nREM SESSION 02\nFILE b.bin BINARY\n"
       "TRACK 02 MODE1/2352\nINDEX 01 00:00:02\nTRACK 03 MODE1/2352\n",
       0, "b.bin", 2352, 2, 1},
      {"a later session of audio alone: the last session with data",
       "FILE a.bin BINARY\nTRACK 01 MODE1/2048\nREM SESSION 02\nFILE b.bin BINARY\nTRACK 02 "
       "AUDIO\n",
       0, "a.bin", 2048, 0, 0},
      {"binary bytes", std::string("FILE x.bin BINARY\n\0TRACK 01 MODE1/2352\n", 38), -1, "", 0, 0,
       0},
      {"empty", "", -1, "", 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cue_data_track t;
    disc_refusal why;
    // The text goes in with its length, so the zero byte in the "binary bytes" row reaches the
    // parser instead of ending the text there. A failed assertion ends the whole test, and the
    // trace names the row it stopped at.
    ASSERT_EQ(cue_parse(r.text.data(), r.text.size(), &t, &why), r.result);
    if (r.result != 0) continue;
    // Must hold before the next line uses t.file as an index.
    ASSERT_LT(t.file, t.files.size());
    EXPECT_EQ(t.files[t.file].name, r.file);
    EXPECT_EQ(t.sector_size, r.sector_size);
    EXPECT_EQ(t.start, r.start);
    EXPECT_EQ(t.file, r.files_before);
  }
}

TEST(CueSheet, SectorsThatNoFileHoldsAndTheNamesEncoding) {
  struct row {
    const char* what;
    std::string text;
    // Sectors the disc has ahead of the data but no file holds. In the first row the gaps of track
    // 1 (10 and 5) and the data track's own PREGAP (150) count, while its POSTGAP of 7 comes after
    // the data and does not.
    uint64_t gaps;
    // Expected for a sheet with a byte-order mark, or with bytes beyond ASCII that form valid
    // UTF-8. Plain ASCII gives false, as do 83 5C, since 83 can't begin a UTF-8 character, and C0
    // AF, a two-byte form of the slash.
    bool utf8;
  };
  // A std::string, so that the rows can join literals to it with +. Rows that need a PREGAP or an
  // index append it after this line, where it belongs to track 2.
  const std::string data = "TRACK 02 MODE1/2352\n";
  // A new session adds a lead-out, a lead-in and a pregap: 90 s after the first session (6750), 60
  // s (4500) and 2 s (150). After a later session the lead-out is 30 s (2250). Stated values
  // replace these, and an INDEX 00 in the file drops the 150. The byte-order mark is a literal of
  // its own because the F of FILE would otherwise be read as part of the \xBF escape.
  const row rows[] = {
      {"PREGAP and POSTGAP of the tracks before, PREGAP of its own",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:00:10\nINDEX 01 00:00:00\nPOSTGAP 00:00:05\n"
       "FILE b.bin BINARY\n" +
           data + "PREGAP 00:02:00\nINDEX 01 00:00:00\nPOSTGAP 00:00:07\n",
       10 + 5 + 150, false},
      {"a second session", "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\n" + data,
       6750 + 4500 + 150, false},
      {"a second session whose pregap is in its file",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\n" + data + "INDEX 00 00:00:00\n",
       6750 + 4500, false},
      {"a second session with PREGAP",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\n" + data + "PREGAP 00:03:00\n",
       6750 + 4500 + 225, false},
      {"a third session, lead-out and lead-in stated for the second",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\nTRACK 02 AUDIO\nREM LEAD-OUT 00:00:01\n"
       "REM SESSION 03\nREM LEAD-IN 00:00:02\nREM PREGAP 00:00:03\nTRACK 03 MODE1/2352\n",
       (6750 + 4500 + 150) + 1 + 2 + 3, false},
      {"a third session, no lead-out stated: 30 seconds after a later session",
       "FILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\nTRACK 02 AUDIO\nREM SESSION 03\n"
       "TRACK 03 MODE1/2352\n",
       (6750 + 4500 + 150) + (2250 + 4500 + 150), false},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "FILE a.bin BINARY\n" +
           data,
       0, true},
      {"UTF-8 beyond ASCII", "FILE \xC3\xA9.bin BINARY\n" + data, 0, true},
      {"Shift-JIS", "FILE \x83\x5C.bin BINARY\n" + data, 0, false},
      {"an overlong UTF-8 form", "FILE \xC0\xAF.bin BINARY\n" + data, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cue_data_track t;
    disc_refusal why;
    ASSERT_EQ(cue_parse(r.text.data(), r.text.size(), &t, &why), 0);
    EXPECT_EQ(t.gaps, r.gaps);
    EXPECT_EQ(t.utf8, r.utf8);
  }
}

// Both slashes separate, and "." parts are dropped. A name from a root, a drive or a share is cut
// to its last part, yet ".." is refused even where that cut would have removed it, as in
// C:\rips\..\a.bin. A colon past the drive letter, a control character and a name with no part
// left are refused too.
TEST(CueSheet, NamesStayBelowTheSheetsFolder) {
  struct row {
    const char* name;
    int result;
    std::vector<std::string> parts;
  };
  const row rows[] = {
      {"a.bin", 0, {"a.bin"}},
      {"CD\\sub/./a.bin", 0, {"CD", "sub", "a.bin"}},
      {"/home/u/rips/a.bin", 0, {"a.bin"}},
      {"C:\\rips\\a.bin", 0, {"a.bin"}},
      {"c:a.bin", 0, {"a.bin"}},
      {"\\\\server\\share\\a.bin", 0, {"a.bin"}},
      {"..\\a.bin", -1, {}},
      {"CD/../a.bin", -1, {}},
      {"C:\\rips\\..\\a.bin", -1, {}},
      {"a.bin:stream", -1, {}},
      {"a\tb.bin", -1, {}},
      {"CD/", 0, {"CD"}},
      {"/", -1, {}},
      {"", -1, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> parts;
    ASSERT_EQ(cue_name_parts(r.name, 4095, false, &parts), r.result);
    if (r.result == 0) {
      EXPECT_EQ(parts, r.parts);
    }
  }
  std::vector<std::string> parts;
  // The limit itself is still allowed: 10 characters pass under a limit of 10, and 11 do not.
  EXPECT_EQ(cue_name_parts(std::string(11, 'a'), 10, false, &parts), -1);
  EXPECT_EQ(cue_name_parts(std::string(10, 'a'), 10, false, &parts), 0);
}

// Writes the image to a temporary folder, opens it as a user's file would be opened, and returns
// the names in the order the disc lists them.
std::vector<std::string> names_of(const bytes& image) {
  temp_dir t;
  write_bytes(t.file("v.iso"), image);
  disc_image* d = nullptr;
  std::vector<std::string> names;
  // A refused image yields one name that no test expects, so the comparison fails with a readable
  // message instead of showing an empty list.
  if (disc_open(t.file("v.iso").c_str(), &d) != 0) return {"(no image)"};
  // Each name is copied into a std::string, so the list stays valid after disc_close.
  for (size_t i = 0; i < disc_count(d); ++i) names.push_back(disc_entry_name(d, i));
  disc_close(d);
  return names;
}

// Only a lone dot at the end is dropped: "README." becomes "README", while "A.B.C" keeps its dots.
TEST(DiscNames, VersionAndLoneTrailingDotGoJolietNamesAreConverted) {
  iso_file a, b, c;
  a.name = "README.";
  a.data = bytes(10, 1);
  b.name = "INTER01.SND";
  b.data = bytes(10, 2);
  b.joliet_name = "Inter \xC3\xA9t\xC3\xA9.snd";  // "Inter été.snd"
  c.name = "A.B.C";
  c.data = bytes(10, 3);
  // Names that hold a separator of the host are listed as they are: the
  // driver gives each its result line.
  iso_file slash = c, backslash = c, colon = c;
  slash.name = "INTER/X.SND";
  backslash.name = "INTER\\X.SND";
  colon.name = "INTER:X.SND";
  iso_file joliet_backslash = c;
  joliet_backslash.name = "INTERY.SND";
  joliet_backslash.joliet_name = "INTER\\Y.SND";
  // Without the Joliet tree b is listed by its plain name, although it has a Joliet one.
  EXPECT_EQ(names_of(iso_image({a, b, slash, backslash, colon, c}, false).image),
            (std::vector<std::string>{"README", "INTER01.SND", "INTER/X.SND", "INTER\\X.SND",
                                      "INTER:X.SND", "A.B.C"}));
  // A file with no Joliet name of its own still appears in the Joliet tree under its plain name,
  // and there too loses the trailing dot.
  EXPECT_EQ(names_of(iso_image({a, joliet_backslash}, true).image),
            (std::vector<std::string>{"README", "INTER\\Y.SND"}));
#ifndef _WIN32
  // Windows gives them in its ANSI code page, as its own search would.
  EXPECT_EQ(names_of(iso_image({a, b, c}, true).image),
            (std::vector<std::string>{"README", "Inter \xC3\xA9t\xC3\xA9.snd", "A.B.C"}));
#endif
}

#ifdef _WIN32
TEST(DiscImage, ASheetWhoseNameHoldsATrailByteBackslashFindsItsDataFile) {
  // With the ANSI code page 932, 表 is 95 5C: its second byte is no
  // separator, and the sheet's folder ends before it.
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8 in Wine)";
  iso_file a;
  a.name = "INTER01.SND";
  a.data = bytes(10, 1);
  temp_dir t;
  ASSERT_TRUE(write_bytes(t.file("v.iso"), iso_image({a}, false).image));
  // A search for the last backslash byte by byte would stop inside the character, take a folder
  // that does not exist and miss v.iso.
  const std::string sheet = t.file("\x95\x5C.cue");
  const std::string text = "FILE \"v.iso\" BINARY\nTRACK 01 MODE1/2048\n";
  ASSERT_TRUE(write_bytes(sheet, bytes(text.begin(), text.end())));
  disc_image* d = nullptr;
  ASSERT_EQ(disc_open(sheet.c_str(), &d), 0);
  EXPECT_EQ(disc_count(d), 1u);
  disc_close(d);
}

TEST(DiscImage, AShiftJisSheetFindsAFolderWhoseCharactersEndIn0x5C) {
  // Rip tools under code page 932 write their sheets in it: ソ is 83 5C and
  // 表 95 5C, and neither trail byte is a separator.
  if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (LANG=ja_JP.UTF-8 in Wine)";
  iso_file a;
  a.name = "INTER01.SND";
  a.data = bytes(10, 1);
  temp_dir t;
  // Made from wide characters, so the names on disk do not depend on a conversion through the code
  // page. The sheet below spells the same names in code page 932 bytes.
  const std::filesystem::path folder = std::filesystem::path(t.path) / L"\u30BD\u8868";
  std::filesystem::create_directory(folder);
  const bytes iso = iso_image({a}, false).image;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the image is opened.
  std::ofstream(folder / L"\u30DC\u30A4\u30B9.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(iso.data()), static_cast<std::streamsize>(iso.size()));
  // Of the three 5C bytes in this name only the last is a separator; the first two are the second
  // halves of the folder's characters.
  const std::string text =
      "FILE \"\x83\x5C\x95\x5C\\\x83\x7B\x83\x43\x83\x58.iso\" BINARY\nTRACK 01 MODE1/2048\n";
  ASSERT_TRUE(write_bytes(t.file("j.cue"), bytes(text.begin(), text.end())));
  disc_image* d = nullptr;
  ASSERT_EQ(disc_open(t.file("j.cue").c_str(), &d), 0);
  EXPECT_EQ(disc_count(d), 1u);
  disc_close(d);
}
#endif

TEST(DiscImage, SheetNamesThatBeginWithASeparatorStayInTheSheetsFolder) {
  // The sheet is named without a folder, so that a name the host would take
  // from the root of the drive or a network share stays beside it instead.
  iso_file a;
  a.name = "INTER01.SND";
  a.data = bytes(10, 1);
  temp_dir t;
  ASSERT_TRUE(write_bytes(t.file("v.iso"), iso_image({a}, false).image));
  // The current folder belongs to the whole process, so it is put back at the end, before the
  // temporary folder is removed and before later tests run.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(t.path);
  // Each of these must come down to v.iso beside the sheet: bare leading separators, a rooted
  // path, a drive path and a network share.
  for (const char* name : {"\\v.iso", "//v.iso", "\\\\v.iso", "/somewhere/else/v.iso",
                           "C:\\rips\\v.iso", "\\\\server\\share\\v.iso"}) {
    SCOPED_TRACE(name);
    const std::string text = std::string("FILE \"") + name + "\" BINARY\nTRACK 01 MODE1/2048\n";
    ASSERT_TRUE(write_bytes("v.cue", bytes(text.begin(), text.end())));
    disc_image* d = nullptr;
    // An expectation and not an assertion, so one name that fails does not keep the rest from
    // being tried.
    EXPECT_EQ(disc_open("v.cue", &d), 0);
    disc_close(d);
  }
  std::filesystem::current_path(was);
}

#ifndef _WIN32
TEST(DiscImage, AFifoNamedBeforeTheDataTrackIsNeverOpened) {
  // Opening a device acts on it (a serial port's lines change), and a file
  // before the data track is only counted: it is looked at, never opened. A
  // writer waits in open() until a reader opens the FIFO, so it shows whether
  // one did.
  iso_file a;
  a.name = "INTER01.SND";
  a.data = bytes(10, 1);
  temp_dir t;
  ASSERT_TRUE(write_bytes(t.file("v.iso"), iso_image({a}, false).image));
  const std::string fifo = t.file("a.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text =
      "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nFILE \"v.iso\" BINARY\nTRACK 02 MODE1/2048\n";
  ASSERT_TRUE(write_bytes(t.file("x.cue"), bytes(text.begin(), text.end())));
  // Set in the writer's thread and read in this one, hence atomic.
  std::atomic<bool> writer_in{false};
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    writer_in = true;
    if (fd >= 0) close(fd);
  });
  // Gives the writer time to reach open() and wait there before the sheet is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  disc_image* d = nullptr;
  EXPECT_EQ(disc_open(t.file("x.cue").c_str(), &d), 0);
  disc_close(d);
  // Had a reader opened the FIFO, the writer would need a moment to wake and set the flag;
  // checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(writer_in);
  // Has to come after the check, since it sets the writer free, and before join(), which would
  // otherwise wait forever. O_NONBLOCK lets a reader open without waiting for a writer. The
  // descriptor stays open until after the join, so a writer that comes late still finds a reader.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
  writer.join();
  if (fd >= 0) close(fd);
}
#endif

TEST(DiscImage, CutShortAtEveryLengthNothingBreaks) {
  iso_file a, b;
  a.name = "INTER01.SND";
  a.data = bytes(5000, 0x21);
  b.name = "LAST.SND";
  b.data = bytes(9000, 0x42);
  // Two extents that add up to the 9000 bytes. The first is exactly two sectors of 2048, and the
  // second ends partway through a sector, so a load has to join the pieces.
  b.extents = {4096, 4904};
  const bytes raw = raw_from_cooked(iso_image({a, b}, true).image, 2);
  temp_dir t;
  const std::string path = t.file("v.bin");
  // Starts with the whole image and takes off 997 bytes a round, which moves the cut to changing
  // places within a sector. When 997 or fewer are left the next length is 0, so 1500 goes to 503
  // and then to 0. The empty file is tried too, and the break at the bottom ends the loop.
  for (size_t len = raw.size();; len = len > 997 ? len - 997 : 0) {
    SCOPED_TRACE(len);
    ASSERT_TRUE(write_bytes(path, bytes(raw.begin(), raw.begin() + len)));
    disc_image* d = nullptr;
    // A cut image may be refused outright. If it opens, each entry it lists is held to the checks
    // below.
    if (disc_open(path.c_str(), &d) == 0) {
      for (size_t i = 0; i < disc_count(d); ++i) {
        bytes got(disc_entry_size(d, i));
        int32_t r = disc_load(d, i, got.data(), got.size());
        const bytes& want = std::strcmp(disc_entry_name(d, i), "LAST.SND") == 0 ? b.data : a.data;
        // Success promises the complete contents: a file that lost its end must not be reported as
        // loaded.
        if (r == 0) {
          EXPECT_EQ(got, want);
        }
        // The uncut image is the control, without which a reader that failed every load would
        // pass.
        if (len == raw.size()) {
          EXPECT_EQ(r, 0);
        }
        // -601 is the one failure code accepted here; another code fails the test even for a cut
        // image.
        EXPECT_TRUE(r == 0 || r == -601);
      }
      disc_close(d);
    }
    if (len == 0) break;
  }
}

// What a drive gives of a disc of two sessions: every sector from the disc's
// start, the last session's file system counting from there too and keeping
// a file of the first session. The session the drive names is read; without
// one (a loop device), or with one past the end, the volume at sector 16.
TEST(DiscDevice, TheSessionTheDriveNamesIsRead) {
  iso_file old_file, fresh, kept;
  old_file.name = "OLD.SND";
  old_file.data = bytes(5000, 7);
  fresh.name = "NEW.SND";
  fresh.data = bytes(3000, 9);
  kept.name = "KEPT.SND";
  // Same length as OLD.SND, because only the record's location is changed below and its size
  // stays. The zeros show up in the comparison if the old location is read.
  kept.data = bytes(5000, 0);  // its record is turned to OLD.SND's bytes
  const iso_layout first = iso_image({old_file}, false);
  // 11400 is 6750 + 4500 + 150, the sectors that the sheet tests above count between a first and a
  // second session.
  const uint32_t start = static_cast<uint32_t>(first.image.size() / 2048) + 11400;
  // Passing start makes the sector numbers inside this image count from the start of the disc, not
  // from the start of the session.
  iso_layout last = iso_image({fresh, kept}, false, start);
  // In an ISO 9660 directory record the location of the data begins at byte 2, stored in both byte
  // orders. Record 1 is KEPT.SND, which now points back to the data in the first session.
  iso_put_both32(last.image, last.record_at[1] + 2, first.data_lba[0]);
  bytes disc = first.image;
  // Zeros fill the space between the sessions, so that the next insert lands exactly at sector
  // start. The product is taken in size_t, not in 32 bits.
  disc.resize(size_t{start} * 2048, 0);
  disc.insert(disc.end(), last.image.begin(), last.image.end());
  // Sectors count from 0, so this number is the first one past the end of the disc.
  const uint64_t sectors = disc.size() / 2048;
  temp_dir t;
  ASSERT_TRUE(write_bytes(t.file("disc"), disc));

  struct row {
    const char* what;
    // 0 stands for a drive that names no session.
    uint64_t session_lba;
    std::vector<std::string> names;
    std::vector<bytes> data;
  };
  const row rows[] = {
      {"the last session", start, {"NEW.SND", "KEPT.SND"}, {fresh.data, old_file.data}},
      {"no session named", 0, {"OLD.SND"}, {old_file.data}},
      {"a start past the disc's end", sectors, {"OLD.SND"}, {old_file.data}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Opened anew for each row, since the disc takes the file over and nothing here closes it
    // separately.
    img_file* f = img_open(t.file("disc").c_str());
    ASSERT_NE(f, nullptr);
    disc_image* d = nullptr;
    ASSERT_EQ(disc_open_device(f, r.session_lba, &d), 0);
    // An assertion, because the loop uses the same index for r.names and r.data.
    ASSERT_EQ(disc_count(d), r.names.size());
    for (size_t i = 0; i < disc_count(d); ++i) {
      EXPECT_EQ(disc_entry_name(d, i), r.names[i]);
      bytes got(disc_entry_size(d, i));
      EXPECT_EQ(disc_load(d, i, got.data(), got.size()), 0);
      EXPECT_EQ(got, r.data[i]);
      // A device is read, never mapped by a path.
      const char* path = nullptr;
      uint64_t offset = 0;
      EXPECT_FALSE(disc_entry_span(d, i, &path, &offset));
    }
    disc_close(d);
  }
  // A session start that holds no volume: nothing to read, and the device
  // given is closed all the same (the sanitizer build sees a leak otherwise).
  img_file* f = img_open(t.file("disc").c_str());
  ASSERT_NE(f, nullptr);
  disc_image* d = nullptr;
  // Volume descriptors begin 16 sectors into a session, here at start - 84, which is still within
  // the zeros. Unlike 0 or a start past the end, a start on the disc does not fall back to the
  // volume at sector 16.
  EXPECT_EQ(disc_open_device(f, start - 100, &d), -1);
}

}  // namespace
