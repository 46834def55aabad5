// Whole runs on disc images: one fixture folder run directly and as each kind
// of image gives the same result blocks and the same WAV bytes; damaged and
// odd images give their exact outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "disc/chd_codec.h"
#include "disc/chd_map.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"
#include "tools/rip_writers.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";
// Both messages lack the blank line that closes a result block. k_missing stands as the whole
// output after the dialogue when a mapped image is refused, with exit status 255. k_read_failed is
// only a first line: the tests append "Failure > " with the file's name and the blank line to it,
// or put the same Japanese text before another "in ..." part when a listing breaks off.
const std::string k_missing = E + sjis("ファイルが存在しません。\n");
const std::string k_read_failed = E + sjis("ファイルの読み込みに失敗しました。") + "in fread_chk\n";

// Folds eight bytes into a number, most significant first, so the bytes 00 00 00 00 00 00 01 02
// give 258. It reads through at(), so an offset past the end throws instead of reading beyond the
// vector, which matters for CHD files whose header offsets the tests follow.
uint64_t be64_of(const bytes& b, size_t at) {
  uint64_t v = 0;
  for (size_t k = 0; k < 8; ++k) v = v << 8 | b.at(at + k);
  return v;
}

// Samples that depend on nothing but the index and the seed, so a test can build the same voice
// again to compare bytes. The shift drops the low 9 bits and the cast keeps the next 16: for seed
// 1, sample 0 is 977 >> 9 = 1 and sample 1 is 2654436738 >> 9 = 5184446, cut to 7102. Neighbouring
// samples differ widely, so a sector read from the wrong place shows up in the WAV.
std::vector<int16_t> tone(size_t n, int seed) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i * 2654435761u + seed * 977u) >> 9);
  return s;
}

// The fixture disc: voice files small and large (the large one spans many
// blocks of raw sectors), one whose voice runs past its end (its message
// names the path), and files that are not picked.
void write_fixture(const std::string& dir) {
  // Both voices are built whole with 8 samples; the patch then raises the number at byte 114 (78 +
  // 32 + 4) from 8 to 9 for the second voice alone. Voice 1 therefore still gives INTER03_01.WAV
  // before the file fails, and the reference run below expects just that mixture of a "done" line
  // and a failure.
  bytes broken = snd_file({tone(8, 1), tone(8, 2)});
  put_be32(broken, 78 + 32 + 4, 9);  // voice 2 one sample past the end
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper, not the
  // test that called it. A file that could not be written would then show up later, as a wrong
  // number of blocks in the reference run.
  ASSERT_TRUE(write_bytes(dir + "/INTER01.SND", snd_file({tone(100, 1), tone(7, 2)})));
  // 700000 samples are 1,400,000 bytes, about 684 sectors of 2048 bytes. Every layout below has to
  // map a long run of sectors correctly for this one WAV to come out equal.
  ASSERT_TRUE(write_bytes(dir + "/INTER02.SND", snd_file({tone(700000, 3)})));
  ASSERT_TRUE(write_bytes(dir + "/INTER03.SND", broken));
  ASSERT_TRUE(write_bytes(dir + "/LAST.SND", snd_file({tone(3000, 4), tone(1, 5), tone(99, 6)})));
  // TITLE.SND has the right extension and README.TXT does not; neither may give a block. The
  // reference run checks this by counting four blocks for the six files written here.
  ASSERT_TRUE(write_bytes(dir + "/TITLE.SND", snd_file({tone(10, 7)})));
  ASSERT_TRUE(write_bytes(dir + "/README.TXT", bytes(100, 'x')));
}

// The result blocks after the dialogue, each ending in its blank line, with
// the drive root replaced by "<root>", sorted: the order of a listing may
// differ from one kind of drive to another.
std::vector<std::string> blocks(const std::string& out, const std::string& root) {
  // Splits what the program printed into comparable pieces. If the output does not begin with the
  // expected dialogue, one element holding all of it is returned, so the comparison fails and the
  // message shows the text that came instead.
  std::vector<std::string> all;
  std::string head = dialogue_head();
  if (out.compare(0, head.size(), head) != 0) return {"no dialogue: " + out};
  std::string rest = out.substr(head.size());
  // The search starts again from the front after each replacement. The loop therefore ends only if
  // root is not empty and does not itself occur in "<root>"; path_in_image gives such a root for
  // the paths used here.
  for (size_t at; (at = rest.find(root)) != std::string::npos;)
    rest.replace(at, root.size(), "<root>");
  // Each piece keeps both of its newlines, so "a\n\nb\n\n" gives "a\n\n" and "b\n\n". Text after
  // the last blank line becomes an element of its own below, so a block that was not closed makes
  // the result unequal instead of being lost.
  for (size_t end; (end = rest.find("\n\n")) != std::string::npos;) {
    all.push_back(rest.substr(0, end + 2));
    rest.erase(0, end + 2);
  }
  if (!rest.empty()) all.push_back(rest);
  // All four wanted blocks begin with "done > " and a file name, so sorting puts them in name
  // order: INTER01, INTER02, INTER03, LAST. The check of want[2] in the test below relies on
  // INTER03 being third.
  std::sort(all.begin(), all.end());
  return all;
}

// Runs the program once on the fixture folder and takes its blocks and WAVs as the reference, then
// once for each row's image, which must give the same blocks, the same list of WAVs and the same
// bytes in each. To add a kind of image, add a row whose function builds it from iso, plain or
// files; the expected result needs no change.
TEST(DiscImages, EveryKindOfImageGivesTheFolderResult) {
  temp_dir fixture, work;
  write_fixture(fixture.path);
  const std::string t = work.path;
  // The plain image has only the primary directory tree, the other one a Joliet tree as well. Rows
  // use one or the other as the volume inside a rip, so both trees are read through raw sectors
  // and not just from an .iso file.
  ASSERT_TRUE(make_iso(fixture.path, t + "/plain.iso", false));
  ASSERT_TRUE(make_iso(fixture.path, t + "/joliet.iso", true));
  const bytes iso = read_bytes(t + "/joliet.iso");
  const bytes plain = read_bytes(t + "/plain.iso");
  const size_t iso_sectors = iso.size() / 2048;
  // The first argument is taken by value and grown, so the image passed in stays as it was for the
  // next row.
  auto cat = [](bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Turns a sector count into the minutes:seconds:frames of a cue sheet at 75 sectors a second.
  // 300 gives 00:04:00, and 11400 gives 02:32:00 since 11400 / 75 is 152 seconds.
  auto msf = [](size_t s) {
    char b[64];
    std::snprintf(b, sizeof b, "%02zu:%02zu:%02zu", s / 75 / 60, s / 75 % 60, s % 75);
    return std::string(b);
  };
  // Our own writer, with the file system counting sectors from the disc's
  // start, 300 sectors of audio before it.
  std::vector<iso_file> files;
  // The order of this list matters: keeping() below takes index 1 to be INTER02.SND and uses the
  // same index into the layout's data_lba and record_at. The bytes are read back from the fixture,
  // so images from this writer must give the same WAVs as the folder.
  for (const char* n :
       {"INTER01.SND", "INTER02.SND", "INTER03.SND", "LAST.SND", "README.TXT", "TITLE.SND"}) {
    iso_file f;
    f.name = n;
    f.data = read_bytes(fixture.file(n));
    files.push_back(f);
  }
  const bytes from_disc_start = iso_image(files, true, 300).image;
  // The same number goes to the ISO writer and to the raw sector writer, so the block numbers in
  // the directory and the first sector of the raw image agree. A row that places the track
  // somewhere else on its disc than this number says would test a different thing.
  auto from_disc = [&](uint32_t first) {
    return raw_from_cooked(iso_image(files, true, first).image, 1, first);
  };
  // A data track of other files, which a reader that picks the wrong track
  // of a two-session disc would list.
  iso_file other;
  other.name = "OTHER.SND";
  other.data = snd_file({tone(50, 9)});
  const bytes other_raw = raw_from_cooked(iso_image({other}, false).image, 1);
  // The rows that write CD/voices.iso need this folder to be there already; file() does not create
  // one, while file_u8() makes the parent folders it needs.
  fs::create_directory(t + "/CD");
  // Rips of several sessions: the file system of the last one is read. Its
  // sectors count from the disc's start; a first session holds audio, or an
  // older volume that must not be the one listed.
  iso_file stale;
  // TITLE.SND is a name the program does not pick, as the reference run shows. A reader that lists
  // this older volume therefore gives none of the four wanted blocks, and the row fails clearly.
  stale.name = "TITLE.SND";
  stale.data = snd_file({tone(50, 9)});
  const bytes old_volume = iso_image({stale}, false).image;
  // An older volume that starts at sector 0 ends just before this number, so it is both its length
  // in sectors and the first free sector after it.
  const uint32_t old_end = static_cast<uint32_t>(old_volume.size() / 2048);
  auto data_track = [](const bytes& cooked, int mode, uint32_t lba, int session) {
    rip_disc_track s;
    s.cooked = cooked;
    s.mode = mode;
    s.lba = lba;
    s.session = session;
    return s;
  };
  // Only the length is set; session and position stay at the struct's defaults, and the data
  // tracks that follow are given a start that allows for these 300 sectors.
  rip_disc_track audio;
  audio.audio_sectors = 300;
  const uint32_t after_audio = rip_next_session(300), after_old = rip_next_session(old_end);
  auto disc = [](std::vector<rip_disc_track> tracks, uint32_t sector_size) {
    rip_disc d;
    d.tracks = std::move(tracks);
    d.sector_size = sector_size;
    return d;
  };
  // The sector size decides what each format's writer stores for a sector: 2048 is the user data
  // alone, 2352 the whole raw sector, 2448 a raw sector with 96 bytes of subchannel after it. The
  // same discs are written again with other sizes further down by passing their tracks to disc()
  // once more.
  const rip_disc single_m1 = disc({data_track(iso, 1, 0, 1)}, 2352);
  const rip_disc enhanced_m2 =
      disc({audio, data_track(iso_image(files, true, after_audio).image, 2, after_audio, 2)}, 2352);
  const rip_disc two_volumes_m2_sub =
      disc({data_track(old_volume, 2, 0, 1),
            data_track(iso_image(files, true, after_old).image, 2, after_old, 2)},
           2448);
  const rip_disc cooked_m1 = disc({data_track(iso, 1, 0, 1)}, 2048);
  const rip_disc two_volumes_m2 =
      disc({data_track(old_volume, 2, 0, 1),
            data_track(iso_image(files, true, after_old).image, 2, after_old, 2)},
           2352);
  const rip_disc two_volumes_cooked =
      disc({data_track(old_volume, 2, 0, 1),
            data_track(iso_image(files, true, after_old).image, 2, after_old, 2)},
           2048);
  // A second session that keeps a file of the first: its record names the
  // first session's sectors (its own copy is blanked, so that reading it
  // there would show).
  auto keeping = [&](uint32_t sector_size, uint32_t gap = 11400) {
    // No Joliet tree is written, so each file has just one directory record, and the single patch
    // below is enough to redirect INTER02.SND. With a second tree its record would still point at
    // the blanked copy.
    iso_layout first = iso_image(files, false);
    // The default gap of 11400 sectors is 6750 + 4500 + 150: 90 seconds of lead-out, 60 of lead-in
    // and a two-second pregap at 75 sectors a second. The sheets that state a lead-out of 30
    // seconds pass 2250 + 4500 + 150 = 6900 instead, so the second session begins earlier and the
    // reader has to use the stated time.
    uint32_t lba = static_cast<uint32_t>(first.image.size() / 2048) + gap;
    iso_layout second = iso_image(files, false, lba);
    const size_t big = 1;  // INTER02.SND, of many sectors
    // data_lba counts from the disc's start while the image vector starts at the session's first
    // sector, so lba is taken off before turning sectors into bytes.
    size_t own = size_t{second.data_lba[big] - lba} * 2048;
    std::fill(second.image.begin() + static_cast<long>(own),
              second.image.begin() + static_cast<long>(own + files[big].data.size()), 0);
    // In an ISO 9660 directory record the extent's location lies at offset 2, stored in both byte
    // orders, which iso_put_both32 writes together. The length stays as it was, because both
    // sessions hold the same data for this file. A reader that looks in the last session only
    // cannot reach these sectors.
    iso_put_both32(second.image, second.record_at[big] + 2, first.data_lba[big]);
    return disc({data_track(first.image, 1, 0, 1), data_track(second.image, 1, lba, 2)},
                sector_size);
  };

  // A second session of two data tracks: the volume to read, then one of
  // other files, which a reader that takes the session's last track lists.
  const rip_disc last_two_data = [&] {
    const uint32_t lba = after_old;
    const bytes volume = iso_image(files, true, lba).image;
    // The third track follows the volume at once, within the same session, so no session gap is
    // added. Its volume is numbered from its own start as well, so it could be listed without
    // error if it were chosen.
    const uint32_t next = lba + static_cast<uint32_t>(volume.size() / 2048);
    return disc({data_track(old_volume, 1, 0, 1), data_track(volume, 2, lba, 2),
                 data_track(iso_image({other}, false, next).image, 1, next, 2)},
                2352);
  }();
  struct row {
    const char* what;
    std::function<std::string()> make;  // writes the image, gives the path to map
  };
  // Writes one file into the shared work folder and returns its full path, which is what a row
  // hands back as the path to map. It uses EXPECT, since an ASSERT cannot return from a function
  // that gives a string.
  auto file = [&](const std::string& name, const bytes& b) {
    EXPECT_TRUE(write_bytes(t + "/" + name, b));
    return t + "/" + name;
  };
  // Files named beyond ASCII, made through the wide API on Windows.
  auto file_u8 = [&](const std::string& name, const bytes& b) {
    // Going through u8string tells the path class that the bytes are UTF-8. Given the plain
    // string, Windows would read them in the active code page and create a file of another name
    // than the sheet asks for.
    fs::path p = fs::path(t) / fs::path(std::u8string(name.begin(), name.end()));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  // A two-session disc as BIN/CUE with REM SESSION lines: one FILE for the
  // disc or one a session, Mode 1 or (for the odd stems) Mode 2, with the
  // first session's lead-out stated or not.
  auto keeping_sheet = [&](const std::string& stem, rip_disc d, bool one_file,
                           const std::string& lead_out) {
    // The last character of the stem picks the mode, as a digit's character code is even when the
    // digit is: "keep1" and "keep3" give Mode 1, "keep2" and "keep4" Mode 2. The disc is passed by
    // value, so changing its tracks here leaves the caller's alone.
    const int mode = stem.back() % 2 == 0 ? 2 : 1;
    for (rip_disc_track& k : d.tracks) k.mode = mode;
    // The sectors are always written with 2352 bytes, whatever size the disc names, because the
    // sheet below says MODE1/2352 or MODE2/2352.
    const bytes one = rip_track_sectors(d.tracks[0], 2352);
    const bytes two = rip_track_sectors(d.tracks[1], 2352);
    const std::string word = mode == 1 ? "MODE1/2352" : "MODE2/2352";
    std::string s = "REM SESSION 01\nFILE \"" + stem + (one_file ? ".bin" : "-1.bin") +
                    "\" BINARY\n  TRACK 01 " + word + "\n    INDEX 01 00:00:00\n";
    // The line has to come after the first session's track and before REM SESSION 02, as it states
    // how long the lead-out between them is. An empty string leaves it out, and the reader has to
    // assume the usual length.
    if (!lead_out.empty()) s += "REM LEAD-OUT " + lead_out + "\n";
    s += "REM SESSION 02\n";
    if (one_file) {
      file(stem + ".bin", cat(one, two));
    } else {
      file(stem + "-1.bin", one);
      file(stem + "-2.bin", two);
      s += "FILE \"" + stem + "-2.bin\" BINARY\n";
    }
    // In one file the second session's sectors follow the first's directly, so INDEX 01 is simply
    // the first session's sector count. The gap between the sessions is in no file: the reader
    // must add it to find the disc address that the second volume's block numbers are based on.
    s += "  TRACK 02 " + word + "\n    INDEX 01 " +
         (one_file ? msf(one.size() / 2352) : "00:00:00") + "\n";
    return file(stem + ".cue", bytes(s.begin(), s.end()));
  };
  // The functions run later, one by one in this order, all in the same work folder, and a row may
  // lean on one before it: the Mode 2 sectors without sync and header that are mapped alone are
  // the m2336.bin of the row just above. They capture by reference, so everything they use has to
  // live until the loop at the end.
  std::vector<row> rows = {
      {"the folder itself", [&] { return fixture.path; }},
      {"ISO 9660", [&] { return t + "/plain.iso"; }},
      {"ISO 9660 with Joliet", [&] { return t + "/joliet.iso"; }},
      {"raw Mode 1 .bin alone", [&] { return file("m1.bin", raw_from_cooked(iso, 1)); }},
      {"raw Mode 2 Form 1 .img alone", [&] { return file("m2.img", raw_from_cooked(plain, 2)); }},
      {"cue: one FILE, MODE1/2352",
       [&] {
         file("Voice Disc.bin", raw_from_cooked(iso, 1));
         std::string s =
             "FILE \"Voice Disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
             "    INDEX 01 00:00:00\n";
         return file("a.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: BOM, CRLF, lower-case keywords, no type word, MODE2/2352, parentheses",
       [&] {
         file("Voice Disc (Track 1).bin", raw_from_cooked(iso, 2));
         std::string s =
             "\xEF\xBB\xBFrem made by a rip tool\r\nfile \"Voice Disc (Track 1).bin\"\r\n"
             "  track 01 mode2/2352\r\n    index 01 00:00:00\r\n";
         return file("b.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a FILE per track, AUDIO first, data after a two-second pregap",
       [&] {
         file("Disc (Track 1).bin", raw_audio(300));
         // The 150 audio sectors ahead of the volume are the pregap, and INDEX 01 00:02:00 skips
         // them: 2 * 75 = 150. The volume still counts from its own start, not from the disc's, so
         // adding the 300 sectors of the first track to its block numbers would miss every file.
         file("Disc (Track 2).bin", cat(raw_audio(150), raw_from_cooked(iso, 1)));
         std::string s =
             "REM GENRE Game\nFILE \"Disc (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n"
             "    INDEX 01 00:00:00\nFILE \"Disc (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
             "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n";
         return file("c.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: MODE2/2336, Mode 2 sectors without sync and header",
       [&] {
         bytes raw = raw_from_cooked(iso, 2), m2;
         // Takes the first 16 bytes, 12 of sync and 4 of header, off each raw sector, which leaves
         // 2352 - 16 = 2336. Nothing in such a sector marks its start any more, so its size has to
         // come from the sheet or, in the next row, from finding the volume descriptor.
         for (size_t at = 0; at < raw.size(); at += 2352)
           m2.insert(m2.end(), raw.begin() + static_cast<long>(at + 16),
                     raw.begin() + static_cast<long>(at + 2352));
         file("m2336.bin", m2);
         std::string s = "FILE \"m2336.bin\" BINARY\n  TRACK 01 MODE2/2336\n";
         return file("m2336.cue", bytes(s.begin(), s.end()));
       }},
      {"Mode 2 sectors without sync and header alone", [&] { return t + "/m2336.bin"; }},
      {"cue: one FILE, AUDIO after the data",
       [&] {
         // Only 100 audio sectors follow the data, while the sheet puts the audio track's INDEX 01
         // 150 sectors after it, 50 beyond the end of the file. The data track must be read in
         // full all the same.
         file("whole.bin", cat(raw_from_cooked(iso, 1), raw_audio(100)));
         std::string s =
             "FILE whole.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
             "TRACK 02 AUDIO\nINDEX 00 " +
             msf(iso_sectors) + "\nINDEX 01 " + msf(iso_sectors + 150) + "\n";
         return file("d.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: one FILE, AUDIO first, sectors counted from the track",
       [&] {
         // The volume starts 300 sectors into the file, which the sheet writes as 00:04:00, but
         // its own block numbers start at 0. The row after this one has the same sheet with block
         // numbers that start at 300; the reader has to tell the two apart by looking at the
         // volume.
         file("mixed.bin", cat(raw_audio(300), raw_from_cooked(iso, 1)));
         std::string s =
             "FILE \"mixed.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
             "TRACK 02 MODE1/2352\nINDEX 01 00:04:00\n";
         return file("e.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: one FILE, AUDIO first, sectors counted from the disc",
       [&] {
         file("mixed2.bin", cat(raw_audio(300), raw_from_cooked(from_disc_start, 1, 300)));
         std::string s =
             "FILE \"mixed2.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
             "TRACK 02 MODE1/2352\nINDEX 01 00:04:00\n";
         return file("f.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: MODE1/2048 over an .iso in a folder written with a backslash",
       [&] {
         file("CD/voices.iso", iso);
         std::string s = "FILE \"CD\\voices.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n";
         return file("g.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a slash and a name in another ASCII case",
       [&] {
         // The file is written as CD/voices.iso and the sheet asks for cd/VOICES.ISO. Where file
         // names keep their case, opening the name as given fails, so the folder and the file both
         // have to be looked up without regard to ASCII case. There is no INDEX line, so the track
         // starts at the file's start.
         file("CD/voices.iso", iso);
         std::string s = "FILE \"cd/VOICES.ISO\" BINARY\nTRACK 01 MODE1/2048\n";
         return file("h.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a byte-order mark followed at once by FILE",
       [&] {
         file("bom.bin", raw_from_cooked(iso, 1));
         // The mark stands in a literal of its own because a hex escape takes in every hex digit
         // that follows: joined to FILE, the last one would be read as \xBFF. The sheet with
         // lower-case keywords above needs no split, as the r of "rem" is no hex digit.
         std::string s =
             "\xEF\xBB\xBF"
             "FILE \"bom.bin\" BINARY\nTRACK 01 MODE1/2352\n";
         return file("i.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a FILE per track, AUDIO first, sectors counted from the disc",
       [&] {
         file("Split (Track 1).bin", raw_audio(300));
         file("Split (Track 2).bin", raw_from_cooked(from_disc_start, 1, 300));
         std::string s =
             "FILE \"Split (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
             "FILE \"Split (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n";
         return file("j.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a FILE per track, the data track's pregap in no file (PREGAP)",
       [&] {
         file("Gap (Track 1).bin", raw_audio(300));
         // 300 audio sectors plus a PREGAP of 150 that no file holds put the data track at 450 on
         // the disc. The position in the file is still sector 0, so the reader has to keep the
         // disc address and the place in the file apart.
         file("Gap (Track 2).bin", from_disc(450));
         std::string s =
             "FILE \"Gap (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
             "FILE \"Gap (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n    PREGAP 00:02:00\n"
             "    INDEX 01 00:00:00\n";
         return file("k.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: two sessions, audio in the first, data in the second",
       [&] {
         file("Enh (Track 1).bin", raw_audio(300));
         // The first session ends at sector 300 and the second one's track starts 11400 later, at
         // 11700. The sheet states no lengths for lead-out and lead-in, so that distance has to
         // come from the usual ones.
         file("Enh (Track 2).bin", from_disc(300 + 11400));
         std::string s =
             "REM SESSION 01\nFILE \"Enh (Track 1).bin\" BINARY\n  TRACK 01 AUDIO\n"
             "    INDEX 01 00:00:00\nREM SESSION 02\nFILE \"Enh (Track 2).bin\" BINARY\n"
             "  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n";
         return file("l.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: two sessions of data, lead-out, lead-in and pregap stated: the last one's",
       [&] {
         file("Multi (Track 1).bin", other_raw);
         // The stated times add up to the same distance as the default: 01:30:00 is 6750 sectors,
         // 01:00:00 is 4500, and the pregap up to INDEX 01 is 150, together 11400. The pregap is
         // stored in the file here and must not be counted twice.
         file("Multi (Track 2).bin",
              cat(raw_audio(150), from_disc(other_raw.size() / 2352 + 11400)));
         std::string s =
             "REM SESSION 01\nFILE \"Multi (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
             "    INDEX 01 00:00:00\nREM LEAD-OUT 01:30:00\nREM SESSION 02\nREM LEAD-IN 01:00:00\n"
             "FILE \"Multi (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
             "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n";
         return file("m.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a whole path written on another machine, looked for beside the sheet",
       [&] {
         file("abs.bin", raw_from_cooked(iso, 1));
         std::string s = "FILE \"D:\\Users\\someone\\rips\\abs.bin\" BINARY\nTRACK 01 MODE1/2352\n";
         return file("n.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: UTF-8 without a byte-order mark, folder and file beyond ASCII",
       [&] {
         file_u8("ソ表/ボイス.bin", raw_from_cooked(iso, 1));
         std::string s = "FILE \"ソ表\\ボイス.bin\" BINARY\nTRACK 01 MODE1/2352\n";
         return file("o.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: 2048-byte files before the data track of a second session",
       [&] {
         // 300 cooked sectors in two files, counted at 2048 bytes each.
         file("s1.iso", bytes(200 * 2048, 0));
         file("s1b.iso", bytes(100 * 2048, 0));
         // The two files before the session break are 200 and 100 sectors long at 2048 bytes each,
         // so the first session ends at 300. Counting their 614,400 bytes at 2352 a sector would
         // give 261, and every block number of the second session would be off.
         const uint32_t lba = rip_next_session(300);
         file("s2.bin", raw_from_cooked(iso_image(files, true, lba).image, 1, lba));
         std::string s =
             "FILE s1.iso BINARY\nTRACK 01 MODE1/2048\nFILE s1b.iso BINARY\nTRACK 02 MODE1/2048\n"
             "REM SESSION 02\nFILE s2.bin BINARY\nTRACK 03 MODE1/2352\n";
         return file("s2048.cue", bytes(s.begin(), s.end()));
       }},
      {"cue: a folder named by a FILE line before the data track holds no sectors",
       [&] {
         // A folder has no sectors to count, so the data track starts at 300, after a300.bin
         // alone. This holds for a FILE line ahead of the data track only; a folder named as the
         // data file itself is refused in another test below.
         fs::create_directory(t + "/Folder.bin");
         file("a300.bin", raw_audio(300));
         file("d300.bin", raw_from_cooked(from_disc_start, 1, 300));
         std::string s =
             "FILE \"Folder.bin\" BINARY\nTRACK 01 AUDIO\nFILE a300.bin BINARY\nTRACK 02 AUDIO\n"
             "FILE d300.bin BINARY\nTRACK 03 MODE1/2352\n";
         return file("folder.cue", bytes(s.begin(), s.end()));
       }},
      {"Alcohol: a footer naming the .mdf by a whole path of another machine",
       [&] {
         // The name is written with 16 characters, then given the path.
         EXPECT_TRUE(mds_write(single_m1, t, "pathed", "XXXXXXXXdisc.mdf"));
         bytes m = read_bytes(t + "/pathed.mds");
         // Both strings are 16 characters long, so the path can be written over the name without
         // moving anything else in the descriptor. The .mdf is then renamed to disc.mdf, the last
         // part of that path, which is the only part that can be found beside the .mds.
         const std::string from = "XXXXXXXXdisc.mdf", to = "C:\\rips\\disc.mdf";
         auto at = std::search(m.begin(), m.end(), from.begin(), from.end());
         EXPECT_NE(at, m.end());
         std::copy(to.begin(), to.end(), at);
         EXPECT_TRUE(write_bytes(t + "/pathed.mds", m));
         fs::rename(t + "/XXXXXXXXdisc.mdf", t + "/disc.mdf");
         return t + "/pathed.mds";
       }},
      {"CloneCD: the .ccd, Mode 1",
       [&] {
         EXPECT_TRUE(ccd_write(single_m1, t, "Voice Disc"));
         return t + "/Voice Disc.ccd";
       }},
      {"CloneCD: the .img, audio and an older volume, then Mode 2 in a second session",
       [&] {
         // The first session holds 300 audio sectors and the older volume, so the next one starts
         // at rip_next_session(300 + old_end). The .img is what gets mapped: the reader has to
         // find the .ccd beside it, or it would see one long file with audio at its start.
         uint32_t lba = rip_next_session(300 + old_end);
         rip_disc d = disc({audio, data_track(old_volume, 1, 300, 1),
                            data_track(iso_image(files, true, lba).image, 2, lba, 2)},
                           2352);
         EXPECT_TRUE(ccd_write(d, t, "enhanced"));
         return t + "/enhanced.img";
       }},
      {"CloneCD: two sessions as rip tools write them, the gap left out of the .img",
       [&] {
         uint32_t lba = rip_next_session(300 + old_end);
         rip_disc d = disc({audio, data_track(old_volume, 1, 300, 1),
                            data_track(iso_image(files, true, lba).image, 2, lba, 2)},
                           2352);
         EXPECT_TRUE(ccd_write(d, t, "gapless", ccd_gaps::left_out));
         return t + "/gapless.ccd";
       }},
      {"CloneCD: the .img of that layout with INDEX 1 on the .img's count, named itself",
       [&] {
         // The same two sessions are written in several layouts that rip tools use, which differ
         // in whether the gap or a pregap is in the .img and in what INDEX 1 counts from. No field
         // names the layout, so the reader has to settle it by finding where the last session's
         // volume lies.
         EXPECT_TRUE(ccd_write(two_volumes_m2, t, "relative", ccd_gaps::left_out_file_index));
         return t + "/relative.img";
       }},
      {"CloneCD: the .img keeping session 2's first pregap, INDEX 1 on the disc's count",
       [&] {
         EXPECT_TRUE(ccd_write(two_volumes_m2, t, "pregap", ccd_gaps::pregap_kept));
         return t + "/pregap.ccd";
       }},
      {"CloneCD: the .img keeping session 2's first pregap, INDEX 1 from its session, named itself",
       [&] {
         EXPECT_TRUE(ccd_write(two_volumes_m2, t, "pregap2", ccd_gaps::pregap_kept_session_index));
         return t + "/pregap2.img";
       }},
      {"CloneCD: a crafted INDEX 1 that finds an image kept as a file of session 2",
       [&] {
         // Session 2 keeps an ISO image as a file; INDEX 1 is made to put
         // the track where that file's volume descriptor is at sector 16.
         std::vector<iso_file> with_inner = files;
         iso_file inner;
         inner.name = "INNER.ISO";
         inner.data = iso_image({other}, false).image;
         with_inner.push_back(inner);
         // The list is copied first, so the extra file is in this row's volume only. INNER.ISO is
         // not picked as a voice file, which is why the expected result stays the fixture's. It
         // has to be pushed last, since its place is read from data_lba.back().
         const uint32_t lba = rip_next_session(old_end);
         const iso_layout second = iso_image(with_inner, false, lba);
         EXPECT_TRUE(ccd_write(
             disc({data_track(old_volume, 1, 0, 1), data_track(second.image, 1, lba, 2)}, 2352), t,
             "crafted", ccd_gaps::pregap_kept));
         // Session 1's sectors, the kept pregap, then the track.
         const uint32_t inner_at = old_end + 150 + (second.data_lba.back() - lba);
         bytes c = read_bytes(t + "/crafted.ccd");
         std::string text(c.begin(), c.end());
         const std::string key = "[TRACK 2]\r\nMODE=1\r\nINDEX 1=";
         const size_t at = text.find(key) + key.size();
         text.replace(at, text.find('\r', at) - at, std::to_string(inner_at));
         EXPECT_TRUE(write_bytes(t + "/crafted.ccd", bytes(text.begin(), text.end())));
         return t + "/crafted.ccd";
       }},
      {"CloneCD: an upper-case X.IMG beside its X.CCD, a second session",
       [&] {
         EXPECT_TRUE(ccd_write(two_volumes_m2, t, "UPPER"));
         // Both files get upper-case extensions, so the search for the descriptor beside UPPER.IMG
         // has to find UPPER.CCD on a file system that keeps case.
         fs::rename(t + "/UPPER.img", t + "/UPPER.IMG");
         fs::rename(t + "/UPPER.ccd", t + "/UPPER.CCD");
         return t + "/UPPER.IMG";
       }},
      {"an ISO whose last bytes read as a Nero footer (NER5)",
       [&] {
         bytes b = plain;
         // A sector of zeros is added first, so the footer overwrites no file's bytes. Read as a
         // Nero footer, the last 12 bytes are the tag and the 64-bit offset 16, which lies in the
         // ISO's first sectors where no chunks are. The image has to be read as the ISO that it
         // is.
         b.resize(b.size() + 2048, 0);
         std::memcpy(b.data() + b.size() - 12, "NER5\0\0\0\0\0\0\0\x10", 12);
         return file("ner5.iso", b);
       }},
      {"an ISO whose last bytes read as a Nero footer (NERO and a small offset)",
       [&] {
         bytes b = iso;
         b.resize(b.size() + 2048, 0);
         // The older form of the footer takes 8 bytes: the tag and a 32-bit offset, here 64. As in
         // the row before, the tag alone must not decide the format.
         std::memcpy(b.data() + b.size() - 8, "NERO\0\0\0\x40", 8);
         return file("nero.iso", b);
       }},
      {"Alcohol: the .mds, Mode 1 in 2352-byte sectors",
       [&] {
         EXPECT_TRUE(mds_write(single_m1, t, "single"));
         return t + "/single.mds";
       }},
      {"Alcohol: the .mdf, 2448-byte sectors, Mode 2 in a second session after an older one",
       [&] {
         EXPECT_TRUE(mds_write(two_volumes_m2_sub, t, "sessions"));
         return t + "/sessions.mdf";
       }},
      {"Alcohol: the .mds, 2048-byte sectors, audio first, its footer naming the .mdf",
       [&] {
         rip_disc d =
             disc({audio, data_track(iso_image(files, true, after_audio).image, 1, after_audio, 2)},
                  2048);
         EXPECT_TRUE(mds_write(d, t, "cooked", "Other Name.MDF"));
         return t + "/cooked.mds";
       }},
      {"Alcohol: a last session of two data tracks, its first read",
       [&] {
         EXPECT_TRUE(mds_write(last_two_data, t, "two-data"));
         return t + "/two-data.mds";
       }},
      {"Nero 2: disc-at-once, a last session of two data tracks, its first read",
       [&] { return file("two-data.nrg", nrg_image(last_two_data, 2)); }},
      {"CloneCD: a last session of two data tracks, its first read",
       [&] {
         EXPECT_TRUE(ccd_write(last_two_data, t, "two-data"));
         return t + "/two-data.ccd";
       }},
      {"Alcohol: the .mds, audio before the data in one session",
       [&] {
         // Both tracks are in session 1, so the volume starts right after the audio at sector 300,
         // with no session gap in between.
         EXPECT_TRUE(mds_write(
             disc({audio, data_track(iso_image(files, true, 300).image, 1, 300, 1)}, 2352), t,
             "audio-first"));
         return t + "/audio-first.mds";
       }},
      {"Alcohol: the .mds, audio, then Mode 2 in 2336-byte sectors in a second session",
       [&] {
         EXPECT_TRUE(mds_write(disc(enhanced_m2.tracks, 2336), t, "m2336"));
         return t + "/m2336.mds";
       }},
      {"Alcohol: a renamed pair, whose footer names the .mdf by its old name",
       [&] {
         EXPECT_TRUE(mds_write(single_m1, t, "before", "before.mdf"));
         // Both files are renamed but the footer still says before.mdf, which no longer exists.
         // The reader has to fall back on the .mdf that shares the descriptor's own stem.
         fs::rename(t + "/before.mds", t + "/after.mds");
         fs::rename(t + "/before.mdf", t + "/after.mdf");
         return t + "/after.mds";
       }},
      {"Alcohol: a second session that keeps a file of the first",
       [&] {
         EXPECT_TRUE(mds_write(keeping(2448), t, "keeping"));
         return t + "/keeping.mds";
       }},
      {"Nero 2: a second session that keeps a file of the first",
       [&] { return file("keeping.nrg", nrg_image(keeping(2048), 2)); }},
      {"cue: a FILE a session, Mode 1, a second session that keeps a file of the first",
       [&] { return keeping_sheet("keep1", keeping(2352), false, ""); }},
      {"cue: one FILE, Mode 2, a second session that keeps a file of the first",
       [&] { return keeping_sheet("keep2", keeping(2352), true, ""); }},
      {"cue: one FILE, Mode 1, REM LEAD-OUT of 30 seconds, keeping a file of the first",
       [&] { return keeping_sheet("keep3", keeping(2352, 2250 + 4500 + 150), true, "00:30:00"); }},
      {"cue: a FILE a session, Mode 2, REM LEAD-OUT of 30 seconds, keeping a file of the first",
       [&] { return keeping_sheet("keep4", keeping(2352, 2250 + 4500 + 150), false, "00:30:00"); }},
      {"an .mdf alone, raw sectors of 2448 bytes",
       [&] {
         // There is no descriptor here to state the sector size, so 2448 has to be worked out from
         // the sectors themselves.
         rip_disc_track s = data_track(iso, 1, 0, 1);
         return file("alone.mdf", rip_track_sectors(s, 2448));
       }},
      {"Nero 2: disc-at-once, Mode 1 in 2048-byte sectors",
       [&] { return file("cooked.nrg", nrg_image(cooked_m1, 2)); }},
      {"Nero 2: disc-at-once, audio, then Mode 2 in a second session",
       [&] { return file("enhanced.nrg", nrg_image(enhanced_m2, 2)); }},
      {"Nero 1: disc-at-once, audio, then Mode 2 in a second session",
       [&] { return file("enhanced1.nrg", nrg_image(enhanced_m2, 1)); }},
      {"Nero 2: disc-at-once, audio, then Mode 2 in 2336-byte sectors (mode 3)",
       [&] { return file("m2336.nrg", nrg_image(disc(enhanced_m2.tracks, 2336), 2)); }},
      {"Nero 1: track-at-once, Mode 2 in 2336-byte sectors after an older session",
       [&] { return file("m2336tao.nrg", nrg_image(disc(two_volumes_m2.tracks, 2336), 1, true)); }},
      {"Nero 2: disc-at-once, audio with subchannel (mode 0x10), then Mode 2 in a second session",
       [&] { return file("sub.nrg", nrg_image(disc(enhanced_m2.tracks, 2448), 2)); }},
      {"Nero 1: disc-at-once, Mode 1 in 2352-byte sectors",
       [&] { return file("v1.nrg", nrg_image(single_m1, 1)); }},
      {"Nero 2: track-at-once, Mode 2 Form 1 in 2048-byte sectors, after an older session",
       [&] { return file("tao.nrg", nrg_image(two_volumes_cooked, 2, true)); }},
      {"Nero 1: track-at-once, 2448-byte sectors, after an older session",
       [&] { return file("tao1.nrg", nrg_image(two_volumes_m2_sub, 1, true)); }},
  };
#ifndef _WIN32
  // A colon is a byte of a name like any other where no stream follows it.
  rows.push_back({"cue: a colon in the data file's name", [&] {
                    file("Disc: Part 1.bin", raw_from_cooked(iso, 1));
                    std::string s = "FILE \"Disc: Part 1.bin\" BINARY\nTRACK 01 MODE1/2352\n";
                    return file("colon.cue", bytes(s.begin(), s.end()));
                  }});
  // Japanese rip tools write sheets in Shift-JIS, where both characters of
  // the folder end in the byte of a backslash.
  // Half-width katakana in Shift-JIS whose two bytes read as an overlong
  // UTF-8 form: the sheet is not UTF-8.
  rows.push_back({"cue: a Shift-JIS name whose bytes are an overlong UTF-8 form", [&] {
                    file_u8("\uFF80\uFF6F.bin", raw_from_cooked(iso, 1));
                    // U+FF80 and U+FF6F are the single bytes C0 and AF in Shift-JIS. A lax UTF-8
                    // decoder would take C0 AF as a two-byte form of 0x2F, a slash, and look for
                    // ".bin" below a folder. The pair must be rejected as UTF-8 so that the whole
                    // sheet is read as Shift-JIS.
                    std::string s = "FILE \"\xC0\xAF.bin\" BINARY\nTRACK 01 MODE1/2352\n";
                    return file("overlong.cue", bytes(s.begin(), s.end()));
                  }});
  rows.push_back({"cue: Shift-JIS, a folder whose characters end in 0x5C", [&] {
                    file_u8("ソ表/ボイス.bin", raw_from_cooked(iso, 1));
                    // The folder's bytes are 83 5C 95 5C, and the separator is one more 5C.
                    // Splitting at every 5C byte would cut the name inside both characters; the
                    // sheet has to be decoded first and split afterwards.
                    std::string s =
                        "FILE \"" + sjis("ソ表\\ボイス.bin") + "\" BINARY\nTRACK 01 MODE1/2352\n";
                    return file("p.cue", bytes(s.begin(), s.end()));
                  }});
  // CHD images that chdman makes of our own rips, each codec alone and
  // mixed; stored and left-out pregaps; audio around the data track.
  auto chd = [&](const std::string& cue, const std::string& codec) {
    // The name is built from the sheet and the codec list, so chd1.cue gives a separate file for
    // each codec row. The paths are quoted for the shell, and -f lets chdman overwrite a file that
    // is there. A missing chdman shows up as a non-zero status with the command in the message.
    const std::string out = t + "/" + cue + "." + codec + ".chd";
    const std::string cmd = "chdman createcd -f -c " + codec + " -i '" + t + "/" + cue + "' -o '" +
                            out + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
  };
  auto sheet = [&](const std::string& name, const std::string& text) {
    file(name, bytes(text.begin(), text.end()));
  };
#ifdef VV_CHD_WRITER
  // What chdman 0.251 cannot write, by our own writer: cdzs and zstd
  // hunks, every codec in turn, the map before the hunks.
  auto ours = [&](const std::string& in, const std::string& options, const std::string& name) {
    const std::string out = t + "/" + name;
    // Input and options go into the command as they are, so callers quote the paths in them
    // themselves.
    const std::string cmd =
        std::string(VV_CHD_WRITER) + " " + in + " " + options + " '" + out + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
  };
#endif
  // The older forms of the track list, in place of chdman's CHT2 entry:
  // CHTR text without gaps, and CHCD binary (the track count, then type,
  // subcode type, data size, subcode size, frames and padding a track).
  auto retagged = [&](const std::string& name, const std::function<void(bytes&, size_t)>& edit) {
    // Makes a CHD of one Mode 1 track and hands its bytes to edit together with the offset of the
    // first metadata entry, the 64-bit number at byte 48 of the header. An entry starts with a
    // 4-byte tag, one byte of flags, a 3-byte length and the 8-byte offset of the next entry; its
    // data follows at offset 16.
    file("chd7.bin", raw_from_cooked(iso, 1));
    sheet("chd7.cue", "FILE chd7.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    bytes c = read_bytes(chd("chd7.cue", "cdlz"));
    edit(c, static_cast<size_t>(be64_of(c, 48)));
    return file(name, c);
  };
  // A build without the codec libraries reads no CHD, so all CHD rows are left out there instead
  // of failing. In a build that has them, chdman has to be installed.
  if (chd_codecs_built()) {
    const std::pair<const char*, const char*> codecs[] = {
        {"none", "CHD, no codec: one Mode 1 track"},
        {"cdlz", "CHD, cdlz: one Mode 1 track"},
        {"cdzl", "CHD, cdzl: one Mode 1 track"},
        {"cdfl", "CHD, cdfl: one Mode 1 track"},
        {"cdlz,cdzl,cdfl", "CHD, cdlz, cdzl and cdfl mixed: one Mode 1 track"}};
    for (const auto& [codec, what] : codecs) {
      // codec is captured by copy because the function runs long after this loop and the table
      // around it have ended. It is a pointer to a string literal, so the copy stays valid.
      rows.push_back({what, [&, codec] {
                        file("chd1.bin", raw_from_cooked(iso, 1));
                        sheet("chd1.cue",
                              "FILE chd1.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
                        return chd("chd1.cue", codec);
                      }});
    }
    rows.push_back({"CHD of a DVD (DVD metadata): lzma, zlib and flac hunks", [&] {
                      // chdman 0.251 makes no DVD CHD; it writes the ISO's sectors as
                      // one, marks it so and compresses the copy.
                      const std::string raw = t + "/dvd0.chd", out = t + "/dvd.chd";
                      // Hunks of 4096 bytes hold two sectors of 2048 bytes. The copy is the step
                      // that compresses, after the uncompressed image has been marked as a DVD.
                      // The parentheses added when the command runs make the redirection cover all
                      // three commands.
                      const std::string cmd =
                          "chdman createraw -f -hs 4096 -us 2048 -c none -i '" + t +
                          "/joliet.iso' -o '" + raw + "' && chdman addmeta -i '" + raw +
                          "' -t 'DVD ' -vt '' && chdman copy -f -c lzma,zlib,flac -i '" + raw +
                          "' -o '" + out + "'";
                      EXPECT_EQ(std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()), 0) << cmd;
                      return out;
                    }});
#ifdef VV_CHD_WRITER
    rows.push_back(
        {"CHD by our writer: cdzs alone, the map before the hunks", [&] {
           file("w1.bin", raw_from_cooked(iso, 1));
           sheet("w1.cue", "FILE \"w1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
           return ours("--cue '" + t + "/w1.cue'", "--codecs cdzs --map-first", "w1.chd");
         }});
    rows.push_back({"CHD by our writer: cdzs, cdlz, cdzl, cdfl in turn, audio first", [&] {
                      file("w2.bin", cat(raw_audio(300), raw_from_cooked(from_disc_start, 1, 300)));
                      sheet("w2.cue",
                            "FILE \"w2.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "TRACK 02 MODE1/2352\nINDEX 01 00:04:00\n");
                      return ours("--cue '" + t + "/w2.cue'",
                                  "--codecs cdzs,cdlz,cdzl,cdfl --rotate", "w2.chd");
                    }});
    rows.push_back({"CHD by our writer: a DVD of zstd, zlib, lzma and flac hunks in turn", [&] {
                      return ours("--iso '" + t + "/joliet.iso'",
                                  "--codecs zstd,zlib,lzma,flac --rotate", "w3.chd");
                    }});
#endif
    rows.push_back({"CHD: the track list as CHTR text", [&] {
                      // Just the tag's last character changes, from CHT2 to CHTR; the text after
                      // it stays as chdman wrote it.
                      return retagged("chtr.chd", [](bytes& c, size_t m) { c[m + 3] = 'R'; });
                    }});
    rows.push_back({"CHD: the track list as CHCD binary", [&] {
                      const uint32_t frames = static_cast<uint32_t>(iso.size() / 2048);
                      return retagged("chcd.chd", [&](bytes& c, size_t m) {
                        std::memcpy(&c[m], "CHCD", 4);
                        c[m + 5] = 0;
                        c[m + 6] = 0;
                        // The entry's 3-byte length becomes 28, the size of the seven 4-byte
                        // numbers written over the text at offset 16. They describe one track; the
                        // last is the padding that brings its frames to a multiple of four, so 10
                        // frames would give 2 and 12 would give 0.
                        c[m + 7] = 28;
                        const uint32_t v[7] = {1, 1, 0, 2352, 0, frames, (4 - frames % 4) % 4};
                        for (size_t k = 0; k < 7; ++k) put_be32(c, m + 16 + 4 * k, v[k]);
                      });
                    }});
    rows.push_back(
        {"CHD: audio before (sectors counted from the disc) and after the data", [&] {
           file("chd2.bin",
                cat(cat(raw_audio(300), raw_from_cooked(from_disc_start, 1, 300)), raw_audio(100)));
           const size_t end = 300 + from_disc_start.size() / 2048;
           sheet("chd2.cue",
                 "FILE chd2.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                 "TRACK 02 MODE1/2352\nINDEX 01 00:04:00\nTRACK 03 AUDIO\nINDEX 01 " +
                     msf(end) + "\n");
           return chd("chd2.cue", "cdlz");
         }});
    rows.push_back({"CHD: Mode 2 Form 1", [&] {
                      file("chd3.bin", raw_from_cooked(plain, 2));
                      sheet("chd3.cue",
                            "FILE chd3.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
                      return chd("chd3.cue", "cdzl");
                    }});
    rows.push_back({"CHD: the data track's pregap stored, sectors counted from the disc", [&] {
                      file("chd4a.bin", raw_audio(300));
                      file("chd4b.bin", cat(raw_audio(150), from_disc(450)));
                      sheet("chd4.cue",
                            "FILE chd4a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "FILE chd4b.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 00 00:00:00\n"
                            "INDEX 01 00:02:00\n");
                      return chd("chd4.cue", "cdlz");
                    }});
    rows.push_back({"CHD: the data track's pregap left out (PREGAP)", [&] {
                      // 301 is chosen because it is no multiple of four: a CHD pads each track to
                      // one, so three frames follow the audio that belong to no track. On the disc
                      // the data starts at 301 + 150 = 451, while in the CHD it starts at frame
                      // 304. A reader that mixes the two up misses the volume.
                      file("chd5a.bin", raw_audio(301));
                      file("chd5b.bin", from_disc(451));
                      sheet("chd5.cue",
                            "FILE chd5a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "FILE chd5b.bin BINARY\nTRACK 02 MODE1/2352\nPREGAP 00:02:00\n"
                            "INDEX 01 00:00:00\n");
                      return chd("chd5.cue", "cdfl");
                    }});
    rows.push_back({"CHD: an audio track's postgap before the data track", [&] {
                      // The postgap is in neither file, so the data starts on the disc at 302 +
                      // 150 = 452. In the CHD it lies at frame 304, after two frames of padding.
                      file("chd8a.bin", raw_audio(302));
                      file("chd8b.bin", from_disc(452));
                      sheet("chd8.cue",
                            "FILE chd8a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                            "POSTGAP 00:02:00\nFILE chd8b.bin BINARY\nTRACK 02 MODE1/2352\n"
                            "INDEX 01 00:00:00\n");
                      return chd("chd8.cue", "cdzl");
                    }});
    rows.push_back({"CHD: an older volume's data track, then the one read", [&] {
                      file("chd6a.bin", raw_from_cooked(old_volume, 1));
                      file("chd6b.bin", from_disc(old_end));
                      sheet("chd6.cue",
                            "FILE chd6a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                            "FILE chd6b.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n");
                      return chd("chd6.cue", "cdlz,cdzl");
                    }});
  }
#endif

  temp_dir ref_out;
  run_result ref = run_on_image(fixture.path, ref_out.path);
  ASSERT_EQ(ref.status, 0);
  // The folder's own root is taken out of the text, as each image's root is below. What is left
  // does not depend on where the temporary folders lie, so the blocks can be compared directly.
  const std::vector<std::string> want = blocks(ref.out, path_in_image(fixture.path, ""));
  ASSERT_EQ(want.size(), 4u) << ref.out;
  // The message of the damaged file names it by the drive root.
  EXPECT_EQ(want[2], "done > INTER03_01.WAV\n" + E + sjis("このファイルは非対応です。> ") +
                         "<root>INTER03.SND\nFailure > INTER03\n\n");
  // Seven WAVs for eight voices: INTER03's second voice is the one that runs past the file's end
  // and leaves nothing behind. The ASSERTs on the reference keep a broken reference run from being
  // taken as the wanted result of every row.
  const std::string wavs = list_dir(ref_out.path);
  ASSERT_EQ(wavs,
            "INTER01_01.WAV INTER01_02.WAV INTER02_01.WAV INTER03_01.WAV LAST_01.WAV LAST_02.WAV "
            "LAST_03.WAV");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string path = r.make();
    // Each row writes into an empty folder of its own, so WAVs of an earlier row cannot hide ones
    // that are missing. The work folder, by contrast, is shared by all rows.
    temp_dir out;
    run_result res = run_on_image(path, out.path);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(blocks(res.out, path_in_image(path, "")), want);
    EXPECT_EQ(list_dir(out.path), wavs);
    // The two folders have the same list of names at this point, so walking one of them compares
    // every WAV with its partner in the reference run.
    for (const auto& e : fs::directory_iterator(out.path)) {
      std::string name = e.path().filename().string();
      EXPECT_EQ(read_bytes(out.file(name)), read_bytes(ref_out.file(name))) << name;
    }
  }
}

// A small disc from our own writer, whose layout the damaged rows patch.
struct small_disc {
  // Two voices short and long enough to be told apart by their WAVs: the longer one is 6000 bytes
  // of samples and so spans several sectors. The tests expect 11000 for the first one's WAV and
  // 33000 for the second one's.
  std::vector<int16_t> inter = tone(10, 1), last = tone(3000, 2);
  std::vector<iso_file> files() const {
    // A new list comes back on every call, in a fixed order: index 0 is INTER01.SND and index 1
    // LAST.SND. The patches below use these as indexes into record_at and data_lba, so a file that
    // is inserted before them shifts the numbers.
    iso_file a, b;
    a.name = "INTER01.SND";
    a.data = snd_file({inter});
    b.name = "LAST.SND";
    b.data = snd_file({last});
    return {a, b};
  }
};

// Where a CHD image's first metadata entry and its hunk map lie.
[[maybe_unused]] size_t meta_of(const bytes& b) { return static_cast<size_t>(be64_of(b, 48)); }
// These two helpers are used by tests that are not compiled on Windows, so without the attribute a
// build there would warn about them.
[[maybe_unused]] size_t map_of(const bytes& b) { return static_cast<size_t>(be64_of(b, 40)); }

// Besides being expected text, these two strings decide which WAVs are compared: the loop below
// checks a WAV's bytes only if the row's output contains its success block.
const std::string k_inter_ok = "done > INTER01_01.WAV\nSuccess > INTER01\n\n";
const std::string k_last_ok = "done > LAST_01.WAV\nSuccess > LAST\n\n";

// Every row damages an image of the two small voice files in one way and states the exact output
// and exit status. The pattern they fix is that an image that cannot be opened or listed to its
// end gives 255, while a single voice file that cannot be read gives its own failure block, leaves
// the other file unharmed and keeps the status 0.
TEST(DiscImages, DamagedAndOddImages) {
  const small_disc d;
  // The primary volume descriptor is in sector 16, after the 16 sectors that ISO 9660 leaves to
  // the system, so at byte 32768. Its root directory record starts at offset 156; within it the
  // location is at 2 and the length at 10, which are the fields that the rows below overwrite.
  const size_t pvd = 16 * 2048;
  // Changes the file list before the image is laid out, for damage that has to be in the directory
  // from the start. Rows that patch single bytes use the record and data positions of the layout
  // it returns.
  auto with = [&](const std::function<void(std::vector<iso_file>&)>& change, bool joliet) {
    std::vector<iso_file> f = d.files();
    change(f);
    return iso_image(f, joliet);
  };
  auto plain = [&](bool joliet) { return with([](std::vector<iso_file>&) {}, joliet); };
  struct row {
    const char* what;
    std::function<std::string(const std::string& dir)> make;  // gives the path to map
    std::string out;                                          // after the dialogue
    int status;
    // Standard error when checked, with the path mapped as "<path>".
    const char* err = nullptr;
  };
  auto put = [](const std::string& path, const bytes& b) {
    EXPECT_TRUE(write_bytes(path, b));
    return path;
  };
  auto put_text = [&](const std::string& path, const std::string& s) {
    return put(path, bytes(s.begin(), s.end()));
  };
  const std::string nothing = k_missing;
  // Sets only the sectors and their size; mode, position and session stay at the defaults of the
  // track struct.
  auto rip_of = [](const bytes& cooked, uint32_t sector_size) {
    rip_disc r;
    rip_disc_track s;
    s.cooked = cooked;
    r.tracks = {s};
    r.sector_size = sector_size;
    return r;
  };
  // A file whose bytes cannot be read is named with its extension, "INTER01.SND", since it fails
  // before any voice is decoded. A file that was read and then failed in decoding is named without
  // it, as in "Failure > INTER03" above.
  const std::string unreadable = k_read_failed + "Failure > INTER01.SND\n\n";
  // The 40000 bytes of the first row reach past the end of sector 16 at 34816, so that file is
  // refused for what the sector holds and not for being too short.
  const row rows[] = {
      {"not a disc image",
       [&](const std::string& t) { return put_text(t + "/x.iso", std::string(40000, 'x')); },
       nothing, 255},
      {"an empty file", [&](const std::string& t) { return put(t + "/x.bin", {}); }, nothing, 255},
      {"no primary volume descriptor",
       [&](const std::string& t) {
         bytes b = plain(false).image;
         b[pvd] = 3;
         return put(t + "/v.iso", b);
       },
       nothing, 255},
      {"the root directory outside the image",
       [&](const std::string& t) {
         bytes b = plain(false).image;
         // Sector 0x00FFFFFF would lie 32 GB into the image. The descriptor itself is in order, so
         // the refusal has to come from checking the root's location against the image's size.
         iso_put_both32(b, pvd + 156 + 2, 0x00FFFFFF);
         return put(t + "/v.iso", b);
       },
       nothing, 255},
      {"a cue line of a megabyte",
       [&](const std::string& t) {
         // The sheet stays below 1 << 20 = 1,048,576 bytes, so it is accepted and the long line is
         // simply a remark. The test of refused sheets has the other side: a remark of 1 << 20
         // characters is too much.
         put(t + "/v.iso", plain(false).image);
         return put_text(t + "/x.cue", "REM " + std::string(1000000, 'x') +
                                           "\nFILE v.iso BINARY\nTRACK 01 MODE1/2048\n");
       },
       k_inter_ok + k_last_ok, 0},
      {"an extent past the image's end",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         // The image's sector count is the number of the first sector behind its end, so this
         // extent is the nearest one that lies outside.
         iso_put_both32(l.image, l.record_at[0] + 2, static_cast<uint32_t>(l.image.size() / 2048));
         return put(t + "/v.iso", l.image);
       },
       unreadable + k_last_ok, 0},
      {"a Form 2 sector in a file",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         bytes raw = raw_from_cooked(l.image, 2);
         // A Form 2 sector has no room for the error correction that Form 1 carries and holds 2324
         // bytes of data in place of 2048, so it cannot be part of a file counted in 2048-byte
         // blocks. Only INTER01's first sector is changed, and LAST is still read.
         raw_make_form2(raw, l.data_lba[0]);
         return put(t + "/v.bin", raw);
       },
       unreadable + k_last_ok, 0},
      {"a raw sector without its sync pattern",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         bytes raw = raw_from_cooked(l.image, 1);
         // The sync pattern is 00, ten bytes of FF, and 00. Clearing byte 5 breaks it in INTER01's
         // first sector, and that alone must fail the file, although its data bytes are untouched.
         raw[l.data_lba[0] * 2352 + 5] = 0;
         return put(t + "/v.bin", raw);
       },
       unreadable + k_last_ok, 0},
      {"zero padding before a record",
       [&](const std::string& t) {
         // A directory record may not cross a sector, so the rest of a sector can be filled with
         // zeros. A length byte of 0 there means going on in the next sector; taking it for the
         // end of the directory would lose LAST.SND.
         return put(t + "/v.iso",
                    with([](std::vector<iso_file>& f) { f[1].new_sector = true; }, true).image);
       },
       k_inter_ok + k_last_ok, 0},
      {"a record that crosses its sector is skipped with the sector's rest",
       [&](const std::string& t) {
         // Fillers push INTER01's record to the end of the first sector.
         iso_layout l = with(
             [](std::vector<iso_file>& f) {
               std::vector<iso_file> all;
               // The names run from FAA.TXT to FBT.TXT, as i = 45 gives 'A' + 1 and 'A' + 19. With
               // 46 of them in front, INTER01.SND gets index 46 in record_at and LAST.SND index
               // 47.
               for (int i = 0; i < 46; ++i) {
                 iso_file x;
                 x.name = std::string("F") + static_cast<char>('A' + i / 26) +
                          static_cast<char>('A' + i % 26) + ".TXT";
                 x.data = bytes(1, 'x');
                 all.push_back(x);
               }
               all.insert(all.end(), f.begin(), f.end());
               f = all;
             },
             false);
         size_t at = l.record_at[46];
         size_t room = 2048 - at % 2048;
         // These two checks guard the row itself: INTER01's record must be near the end of the
         // first sector and LAST's at the start of the second. If the writer's record sizes
         // changed, the patch below would no longer test what the row is named for.
         EXPECT_LT(room, 200u);
         EXPECT_EQ(l.record_at[47] % 2048, 0u);  // LAST starts the next sector
         // The first byte of a record is its length. With room bytes left in the sector, room + 2
         // makes the record end two bytes into the next one, where LAST's record starts. Following
         // that length would land inside LAST's record, so the reader drops the rest of the sector
         // and continues at the boundary.
         l.image[at] = static_cast<uint8_t>(room + 2);
         return put(t + "/v.iso", l.image);
       },
       k_last_ok, 0},
      {"a record that crosses the directory's end",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         // The directory is made to end 20 bytes into LAST's record, which is less than the fixed
         // part of any record. INTER01 is listed, LAST is not, and the run counts as a success.
         uint32_t cut = static_cast<uint32_t>(l.record_at[1] - size_t{l.root_lba} * 2048 + 20);
         iso_put_both32(l.image, pvd + 156 + 10, cut);
         return put(t + "/v.iso", l.image);
       },
       k_inter_ok, 0},
      {"a root directory that claims 4 GB: its sectors past the image cannot be read",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         // 0xFFFFF800 is the largest multiple of 2048 that fits 32 bits. The files found before
         // the listing breaks off are still decoded, and only then does the run report the failure
         // and end with 255.
         iso_put_both32(l.image, pvd + 156 + 10, 0xFFFFF800);
         return put(t + "/v.iso", l.image);
       },
       k_inter_ok + k_last_ok + "@LISTING_FAILED@", 255},
      {"a root directory under the cap that runs past the image's end",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         uint32_t sectors = static_cast<uint32_t>(l.image.size() / 2048);
         // The length reaches exactly two sectors beyond the image, so a small overrun must end in
         // the same way as the huge one in the row before.
         iso_put_both32(l.image, pvd + 156 + 10, (sectors - l.root_lba + 2) * 2048);
         return put(t + "/v.iso", l.image);
       },
       k_inter_ok + k_last_ok + "@LISTING_FAILED@", 255},
      {"a root directory cut off before its first voice file: why, and reading failed",
       [&](const std::string& t) {
         // Fillers enough that the root's first sector names no voice file;
         // the image ends after that sector.
         for (int n = 40; n < 80; ++n) {
           iso_layout l = with(
               [n](std::vector<iso_file>& f) {
                 std::vector<iso_file> all;
                 for (int i = 0; i < n; ++i) {
                   iso_file x;
                   x.name = std::string("F") + static_cast<char>('A' + i / 26) +
                            static_cast<char>('A' + i % 26) + ".TXT";
                   x.data = bytes(1, 'x');
                   all.push_back(x);
                 }
                 all.insert(all.end(), f.begin(), f.end());
                 f = all;
               },
               false);
           // How many fillers fill the root's first sector depends on the writer's record sizes,
           // so the count is found by trying. The record with index n is the first voice file's;
           // the first n that puts it in the root's second sector is used.
           if (l.record_at[static_cast<size_t>(n)] / 2048 != l.root_lba + 1u) continue;
           // Everything behind the root's first sector is cut off, directory and file data alike.
           // No voice file has been seen by then, and the run must report the broken listing, not
           // that there is no voice file.
           l.image.resize((size_t{l.root_lba} + 1) * 2048);
           return put(t + "/v.iso", l.image);
         }
         ADD_FAILURE() << "no filler count puts the first voice file in the root's second sector";
         return std::string();
       },
       "@LISTING_FAILED@", 255,
       "velmora-voice: VELMORA_DRIVE_@ is <path>, an ISO image whose root directory cannot be "
       "read to its end\n"},
      {"an enhanced descriptor before the Joliet one: the Joliet names",
       [&](const std::string& t) {
         std::vector<iso_file> f = d.files();
         // Only the Joliet tree calls the file inter9.snd, the primary one still says INTER01.SND.
         // The name in the output therefore shows which tree was read.
         f[0].joliet_name = "inter9.snd";
         return put(t + "/v.iso", iso_image(f, true, 0, true).image);
       },
       "done > inter9_01.WAV\nSuccess > inter9\n\n" + k_last_ok, 0},
      {"an associated file (a resource fork) beside its file is not listed",
       [&](const std::string& t) {
         return put(t + "/v.iso", with(
                                      [](std::vector<iso_file>& f) {
                                        // The fork has the same name as its file and comes first
                                        // in the directory, and its 300 bytes of 0x11 are no voice
                                        // file. If it were listed, a second block for INTER01
                                        // would appear. 0x04 is the flag that ISO 9660 uses for
                                        // associated files.
                                        iso_file fork = f[0];
                                        fork.flags = 0x04;
                                        fork.data = bytes(300, 0x11);
                                        f.insert(f.begin(), fork);
                                      },
                                      true)
                                      .image);
       },
       k_inter_ok + k_last_ok, 0},
      {"extents that overlap each other",
       [&](const std::string& t) {
         iso_layout l = with(
             [](std::vector<iso_file>& f) {
               f[0].extents = {2048, 2048, static_cast<uint32_t>(f[0].data.size() - 4096)};
             },
             false);
         // The second extent's record (46 bytes after the first) over the first's sectors.
         iso_put_both32(l.image, l.record_at[0] + 46 + 2, l.data_lba[0]);
         return put(t + "/v.iso", l.image);
       },
       unreadable + k_last_ok, 0},
      {"extents that add up to more than the image holds",
       [&](const std::string& t) {
         iso_layout l = with(
             [](std::vector<iso_file>& f) {
               f[0].extents = {2048, static_cast<uint32_t>(f[0].data.size() - 2048)};
             },
             false);
         // Two lengths of 0x7FFFF800 add up to 0xFFFFF000, which still fits 32 bits. So the file
         // is refused because the sum is larger than the image, not because an addition wrapped.
         iso_put_both32(l.image, l.record_at[0] + 10, 0x7FFFF800);
         iso_put_both32(l.image, l.record_at[0] + 46 + 10, 0x7FFFF800);
         return put(t + "/v.iso", l.image);
       },
       unreadable + k_last_ok, 0},
      {"an Alcohol track of 2048-byte sectors whose file runs on past the track's end",
       [&](const std::string& t) {
         // Zeros after the voice bank: a file of several sectors, read as before.
         iso_layout l = with(
             [](std::vector<iso_file>& f) { f[0].data.resize(f[0].data.size() + 6000); }, false);
         bytes volume = l.image;
         volume.resize(volume.size() + 2048);
         // volume gets one empty sector at its end, and last is its number within the track. That
         // sector will be the only one the moved file shares with the track.
         const uint32_t last = static_cast<uint32_t>(volume.size() / 2048 - 1);
         EXPECT_TRUE(mds_write(rip_of(volume, 2048), t, "x"));
         // The file begins in the track's last sector and goes on in bytes of
         // the data file that no sector of the track holds.
         bytes mdf = read_bytes(t + "/x.mdf");
         auto at = std::search(mdf.begin(), mdf.end(), volume.begin(), volume.end());
         EXPECT_NE(at, mdf.end());
         const size_t track_at = static_cast<size_t>(at - mdf.begin());
         // The data file is cut just before the track's last sector, and the image's bytes from
         // INTER01's data onwards are put there. The first 2048 bytes of the file are then in the
         // track's last sector and the rest behind the track. All the bytes can be had from the
         // .mdf, so only a check against the track's end can refuse them.
         mdf.resize(track_at + size_t{last} * 2048);
         mdf.insert(mdf.end(), l.image.begin() + static_cast<long>(l.data_lba[0]) * 2048,
                    l.image.end());
         iso_put_both32(mdf, track_at + l.record_at[0] + 2, last);
         put(t + "/x.mdf", mdf);
         return t + "/x.mds";
       },
       unreadable + k_last_ok, 0},
      {"an Alcohol image whose two sessions are described over the same bytes, a file over both",
       [&](const std::string& t) {
         std::vector<iso_file> f = d.files();
         // Zeros after the voice bank: a file of two extents, read as before.
         f[0].data.resize(f[0].data.size() + 6000);
         f[0].extents = {2048, static_cast<uint32_t>(f[0].data.size() - 2048)};
         // The image is laid out once just to learn its size, from which the second session's
         // start follows. It is then laid out again with that start, since its block numbers
         // depend on it.
         const uint32_t sectors = static_cast<uint32_t>(iso_image(f, false).image.size() / 2048);
         const uint32_t second = rip_next_session(sectors);
         iso_layout l = iso_image(f, false, second);
         rip_disc r;
         r.sector_size = 2048;
         rip_disc_track one, two;
         one.cooked = two.cooked = l.image;
         two.lba = second;
         two.session = 2;
         r.tracks = {one, two};
         EXPECT_TRUE(mds_write(r, t, "x"));
         // The first session's track block (after the sessions and its three
         // lead-in entries) given the second's place in the .mdf.
         bytes mds = read_bytes(t + "/x.mds");
         // The descriptor has an 88-byte header and two 24-byte session blocks, so its 80-byte
         // track blocks start at 136. Each session has three lead-in entries before its track,
         // which makes block 3 the first session's track and block 7 the second's. Copying the 8
         // bytes at 0x28 from byte 736 to byte 416 gives both tracks the same place in the .mdf.
         const size_t blocks = 88 + 2 * 24;
         std::copy_n(mds.begin() + blocks + 7 * 80 + 0x28, 8, mds.begin() + blocks + 3 * 80 + 0x28);
         put(t + "/x.mds", mds);
         // The file's second extent named by the first session's number for
         // the sector of its first extent: the same bytes again.
         bytes mdf = read_bytes(t + "/x.mdf");
         // Both tracks hold the same image, so it occurs twice in the .mdf. find_end takes the
         // later copy, the second session's, which is the one that is read after the patch above.
         auto at = std::find_end(mdf.begin(), mdf.end(), l.image.begin(), l.image.end());
         EXPECT_NE(at, mdf.end());
         const size_t track_at = static_cast<size_t>(at - mdf.begin());
         // data_lba[0] counts from the second session's start, so taking that start off gives the
         // first session's number for the same sector. The two extents have different block
         // numbers but lead to the same bytes, so overlap has to be judged by the place in the
         // file and not by block numbers.
         iso_put_both32(mdf, track_at + l.record_at[0] + 46 + 2, l.data_lba[0] - second);
         put(t + "/x.mdf", mdf);
         return t + "/x.mds";
       },
       unreadable + k_last_ok, 0},
      {"a CloneCD descriptor whose .img is missing",
       [&](const std::string& t) {
         EXPECT_TRUE(ccd_write(rip_of(plain(false).image, 2352), t, "x"));
         std::remove((t + "/x.img").c_str());
         return t + "/x.ccd";
       },
       nothing, 255},
      {"a CloneCD descriptor with a malformed number",
       [&](const std::string& t) {
         EXPECT_TRUE(ccd_write(rip_of(plain(false).image, 2352), t, "x"));
         bytes c = read_bytes(t + "/x.ccd");
         std::string text(c.begin(), c.end());
         // Only an x is put after the 0, so a parser that stops at the first non-digit would
         // accept the value. The whole field has to be a number.
         text.replace(text.find("INDEX 1=0"), 9, "INDEX 1=0x");
         return put_text(t + "/x.ccd", text);
       },
       nothing, 255},
      {"a CloneCD descriptor without a data track",
       [&](const std::string& t) {
         return put_text(t + "/x.ccd",
                         "[CloneCD]\r\nVersion=3\r\n[TRACK 1]\r\nMODE=0\r\nINDEX 1=0\r\n");
       },
       nothing, 255},
      {"an Alcohol descriptor whose session blocks lie outside it",
       [&](const std::string& t) {
         EXPECT_TRUE(mds_write(rip_of(plain(false).image, 2048), t, "x"));
         bytes m = read_bytes(t + "/x.mds");
         m[0x50] = 0xF0;
         return put(t + "/x.mds", m);
       },
       nothing, 255},
      {"an Alcohol descriptor of an odd sector size",
       [&](const std::string& t) {
         EXPECT_TRUE(mds_write(rip_of(plain(false).image, 2048), t, "x"));
         bytes m = read_bytes(t + "/x.mds");
         // Counts past the 88-byte header, one session block and three lead-in entries to the
         // track's own block, where the sector size starts at 0x10 with its low byte first.
         m[88 + 24 + 3 * 80 + 0x10] = 0x30;  // the track's 2048 becomes 2096
         return put(t + "/x.mds", m);
       },
       nothing, 255},
      {"a Nero chunk that runs past the chain's end",
       [&](const std::string& t) {
         bytes n = nrg_image(rip_of(plain(false).image, 2048), 2);
         const char id[] = "DAOX";
         auto at = std::search(n.begin(), n.end(), id, id + 4);
         // A chunk has a 4-byte tag and a 4-byte big-endian size. The size is set to about 16 MB,
         // far more than the image holds, so a walk along the chain must check each size before
         // going on.
         put_be32(n, static_cast<size_t>(at - n.begin()) + 4, 0x00FFFFFF);
         return put(t + "/x.nrg", n);
       },
       nothing, 255},
      {"a Nero track that ends past the image's sectors",
       [&](const std::string& t) {
         bytes n = nrg_image(rip_of(plain(false).image, 2048), 1, true);
         // Counted from the end of the file: the 8-byte footer, END! with 8 bytes, MTYP and SINF
         // with 12 each, and ETNF with its 8-byte head and one 20-byte track. In that track, after
         // the chunk's head, the start is at offset 0 and the length at 4, which makes etnf + 8
         // and etnf + 12.
         size_t etnf = n.size() - 8 - 8 - 12 - 12 - 28;  // END!, MTYP, SINF, ETNF's one track
         put_be32(n, etnf + 12, 0x7FFFFFFF);             // its length
         return put(t + "/x.nrg", n);
       },
       nothing, 255},
      {"a Nero track that ends inside the chain of chunks",
       [&](const std::string& t) {
         bytes n = nrg_image(rip_of(plain(false).image, 2048), 1, true);
         size_t etnf = n.size() - 8 - 8 - 12 - 12 - 28;  // END!, MTYP, SINF, ETNF's one track
         auto be32_of = [&](size_t at) {
           return uint32_t{n[at]} << 24 | uint32_t{n[at + 1]} << 16 | uint32_t{n[at + 2]} << 8 |
                  n[at + 3];
         };
         const uint32_t chain_at = be32_of(n.size() - 4), start = be32_of(etnf + 8);
         // Its length: past the sectors, into the chunks, inside the file.
         put_be32(n, etnf + 12, chain_at - start + 16);
         return put(t + "/x.nrg", n);
       },
       nothing, 255},
      {"a primary volume descriptor of another version",
       [&](const std::string& t) {
         bytes b = plain(false).image;
         // The descriptor starts with its type byte and the five letters CD001, so byte 6 is the
         // version, which has to be 1.
         b[pvd + 6] = 2;
         return put(t + "/v.iso", b);
       },
       nothing, 255},
      {"a CloneCD image cut off inside a file's sectors",
       [&](const std::string& t) {
         iso_layout l = plain(false);
         EXPECT_TRUE(ccd_write(rip_of(l.image, 2352), t, "x"));
         bytes img = read_bytes(t + "/x.img");
         // Removes just the image's last raw sector, while the descriptor still describes the
         // whole track. LAST.SND loses its end and fails; INTER01.SND, which comes before it, is
         // read.
         img.resize((l.image.size() / 2048 - 1) * 2352);
         put(t + "/x.img", img);
         return t + "/x.ccd";
       },
       k_inter_ok + k_read_failed + "Failure > LAST.SND\n\n", 0},
      {"a Joliet root outside the image: the primary names",
       [&](const std::string& t) {
         iso_layout l = plain(true);
         // The Joliet descriptor is in the sector after the primary one, hence the extra 2048. Its
         // root points outside the image, and the reader falls back on the primary tree instead of
         // refusing the disc.
         iso_put_both32(l.image, pvd + 2048 + 156 + 2, 0x00FFFFFF);
         return put(t + "/v.iso", l.image);
       },
       k_inter_ok + k_last_ok, 0},
      {"a hidden file, a directory and a file of two extents",
       [&](const std::string& t) {
         iso_layout l = with(
             [](std::vector<iso_file>& f) {
               // A hidden file is decoded like any other. The directory is taken by its name too
               // and gives a failure block of its own, with the message about memory and its name
               // with the extension. It is inserted at index 1, so LAST.SND has moved to index 2
               // when its extents are set.
               f[0].flags = 0x01;
               iso_file dir;
               dir.name = "INTER05.SND";
               dir.flags = 0x02;
               f.insert(f.begin() + 1, dir);
               f[2].extents = {4096, static_cast<uint32_t>(f[2].data.size() - 4096)};
             },
             true);
         return put(t + "/v.iso", l.image);
       },
       k_inter_ok + E + sjis("メモリが確保できません。") + "in dec_vos\nFailure > INTER05.SND\n\n" +
           k_last_ok,
       0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir t, out;
    std::string path = r.make(t.path);
    run_result res = run_on_image(path, out.path);
    // A listing that breaks off names the image it was reading.
    std::string want = r.out;
    // path_in_image ends in the separator of the drive root; taking that off leaves the image's
    // path as the message about a failed listing prints it. The path is known only once the row's
    // file is made, which is why the rows hold a mark instead.
    std::string listed = path_in_image(path, "");
    listed.pop_back();  // the image itself, not its root
    const std::string mark = "@LISTING_FAILED@";
    if (size_t at = want.find(mark); at != std::string::npos) {
      want.replace(at, mark.size(),
                   E + sjis("ファイルの読み込みに失敗しました。") + "in " + listed + "\n");
    }
    // Unlike the comparison by sorted blocks above, the order counts here: the two files have to
    // be reported in the order of the image's directory.
    EXPECT_EQ(res.out, dialogue_head() + want);
    EXPECT_EQ(res.status, r.status);
#ifndef _WIN32
    // Standard error is not captured there.
    if (r.err != nullptr) {
      // The drive letter stands as @ in the row because it differs between test runs. It is
      // replaced before the path is put in, as a path could contain an @ of its own.
      std::string err = r.err;
      err.replace(err.find('@'), 1, 1, test_drive_letter());
      err.replace(err.find("<path>"), 6, path);
      EXPECT_EQ(res.err, err);
    }
#endif
    if (r.out.find(k_last_ok) != std::string::npos) {
      EXPECT_EQ(read_bytes(out.file("LAST_01.WAV")), expected_wav(d.last, 33000));
    }
    if (r.out.find(k_inter_ok) != std::string::npos) {
      EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(d.inter, 11000));
    }
  }
}

// Every sheet here fails as one whose data file is missing, whatever good
// image lies where it points: a sheet reaches no file outside its folder and
// opens nothing but a regular file.
TEST(DiscImages, CueSheetsThatAreRefused) {
  const small_disc d;
  const bytes iso = iso_image(d.files(), false).image;
  struct row {
    const char* what;
    std::string sheet;                                 // written to sheet/x.cue
    std::function<void(const std::string& dir)> more;  // what else lies around
  };
  auto put_text = [](const std::string& path, const std::string& s) {
    EXPECT_TRUE(write_bytes(path, bytes(s.begin(), s.end())));
  };
  // Completes a FILE line whose quoted name the row supplies, with a track that would be read if
  // the name were accepted.
  const std::string track = " BINARY\nTRACK 01 MODE1/2048\n";
  std::string many_files;
  // Each line is 20 bytes, so 50,000 of them make 1,000,000 bytes, just below the limit of
  // 1,048,576. The sheet is therefore refused for its number of FILE lines and not for its size.
  for (int i = 0; i < 50000; ++i) many_files += "FILE \"v.iso\" BINARY\n";
  std::string audio_files;
  // 99 files with one audio track each, and the row adds one more file with the data track. That
  // makes 100, one more than the 99 tracks that a CD can have.
  for (int i = 0; i < 99; ++i) audio_files += "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n";
  std::string up;
  // 340,000 times three bytes are 1,020,000, again below the size limit, so the name itself has to
  // be the reason. It must also be refused without the program spending much time on its parts.
  for (int i = 0; i < 340000; ++i) up += "../";
  std::vector<row> rows = {
      {"its data file missing", "FILE \"gone.bin\"" + track, nullptr},
      {"naming itself", "FILE \"x.cue\"" + track, nullptr},
      {"naming a folder", "FILE \"CD\"" + track,
       [](const std::string& t) { fs::create_directory(t + "/sheet/CD"); }},
      {"without a data track", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", nullptr},
      {"more than a megabyte",
       "REM " + std::string(1 << 20, 'x') + "\nFILE v.iso BINARY\nTRACK 01 MODE1/2048\n", nullptr},
      {"a '..' part to an image beside the folder", "FILE \"../v.iso\"" + track, nullptr},
      {"a '..' part that comes back into the folder", "FILE \"CD\\..\\v.iso\"" + track,
       [](const std::string& t) { fs::create_directory(t + "/sheet/CD"); }},
      {"a '..' part in a whole path", "FILE \"/home/../v.iso\"" + track, nullptr},
      {"a '..' part in a FILE before the data track",
       "FILE \"../a.bin\" BINARY\nTRACK 01 AUDIO\nFILE \"v.iso\" BINARY\nTRACK 02 MODE1/2048\n",
       nullptr},
      {"a stream of a file", "FILE \"v.iso:data\"" + track, nullptr},
      {"a control byte", "FILE \"v\x01.iso\"" + track, nullptr},
      {"a name longer than any path", "FILE \"" + std::string(5000, 'v') + ".iso\"" + track,
       nullptr},
      {"340,000 '../' before the name", "FILE \"" + up + "v.iso\"" + track, nullptr},
      {"100 FILE lines", audio_files + "FILE \"v.iso\"" + track, nullptr},
      {"50,000 FILE lines", "FILE \"v.iso\" BINARY\nTRACK 01 MODE1/2048\n" + many_files, nullptr},
      {"100 TRACK lines",
       "FILE \"v.iso\" BINARY\nTRACK 01 MODE1/2048\n" +
           [] {
             std::string s;
             // Starts at 2 because the row has TRACK 01 already, so the sheet ends up with 100
             // tracks.
             for (int i = 2; i <= 100; ++i) s += "TRACK " + std::to_string(i) + " AUDIO\n";
             return s;
           }(),
       nullptr},
  };
#ifdef _WIN32
  rows.push_back({"a device name in the folder", "FILE \"COM1.iso\"" + track, nullptr});
  rows.push_back({"a drive-relative name", "FILE \"C:..\\v.iso\"" + track, nullptr});
#else
  rows.push_back({"a FIFO as the data file", "FILE \"fifo.iso\"" + track, [](const std::string& t) {
                    // Opening a FIFO for reading waits until something writes to it. If the
                    // program opened the name before finding out that it is no regular file, this
                    // row would hang instead of failing.
                    ASSERT_EQ(mkfifo((t + "/sheet/fifo.iso").c_str(), 0600), 0);
                  }});
#endif
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir t, out;
    // The sheet lies one level below the test's folder, so "../v.iso" leads to a good image that
    // does exist. A sheet that got through would print success blocks, and the row could not pass
    // by accident because the file was missing.
    fs::create_directory(t.path + "/sheet");
    // A good image and an audio track outside the folder and inside it, under
    // the names the rows reach for.
    for (const char* at : {"", "sheet/"}) {
      ASSERT_TRUE(write_bytes(t.file(std::string(at) + "v.iso"), iso));
      ASSERT_TRUE(write_bytes(t.file(std::string(at) + "a.bin"), raw_audio(10)));
    }
    // Most rows give nullptr here, and calling an empty std::function throws, so it is tested
    // first.
    if (r.more) r.more(t.path);
    const std::string sheet = t.file("sheet/x.cue");
    put_text(sheet, r.sheet);
    run_result res = run_on_image(sheet, out.path);
    EXPECT_EQ(res.out, dialogue_head() + k_missing);
    EXPECT_EQ(res.status, 255);
    EXPECT_EQ(list_dir(out.path), "");
  }
}

#ifndef _WIN32
// A CHD hunk that fails its CRC or does not decode fails the voice file whose
// bytes it holds, with the read-failed message; the other files are read.
TEST(DiscImages, ADamagedChdHunkFailsOnlyTheFileItHolds) {
  if (!chd_codecs_built()) GTEST_SKIP() << "a build without the codec libraries reads no CHD";
  iso_file a, b;
  a.name = "INTER01.SND";
  a.data = snd_file({tone(20000, 1)});  // 20 sectors: whole hunks of its own
  const std::vector<int16_t> last = tone(3000, 2);
  b.name = "LAST.SND";
  b.data = snd_file({last});
  iso_layout l = iso_image({a, b}, false);
  // Pads the volume with zeros to 300 sectors, so that the CHD has 38 hunks of 8 frames. With only
  // a few hunks chdman 0.251 writes a map that cannot be read.
  l.image.resize(300 * 2048);
  // The hunk of 8 frames that holds INTER01's sectors 8 to 15.
  const uint64_t hunk = (l.data_lba[0] + 8) / 8;
  struct row {
    const char* what;
    std::function<void(bytes& chd, uint64_t at, uint32_t length)> damage;  // its stored bytes
  };
  const row rows[] = {
      {"a byte of the hunk changed: its CRC fails",
       [](bytes& c, uint64_t at, uint32_t n) { c[at + n / 2] ^= 0x01; }},
      {"the hunk's bytes zeroed: it does not decode",
       [](bytes& c, uint64_t at, uint32_t n) {
         std::fill(c.begin() + static_cast<long>(at), c.begin() + static_cast<long>(at + n), 0);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir t, out;
    ASSERT_TRUE(write_bytes(t.file("v.bin"), raw_from_cooked(l.image, 1)));
    const std::string cue = "FILE v.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    ASSERT_TRUE(write_bytes(t.file("v.cue"), bytes(cue.begin(), cue.end())));
    const std::string cmd = "chdman createcd -f -c cdzl -i '" + t.file("v.cue") + "' -o '" +
                            t.file("v.chd") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    bytes c = read_bytes(t.file("v.chd"));
    chd_header h;
    ASSERT_EQ(chd_read_header(c.data(), c.size(), &h), 0);
    const size_t map = static_cast<size_t>(h.map_offset);
    std::vector<chd_hunk> m;
    // The map starts with a 16-byte head whose first four bytes are the length of the compressed
    // map, big-endian; the compressed stream follows at offset 16.
    const size_t map_bytes =
        size_t{c[map]} << 24 | size_t{c[map + 1]} << 16 | size_t{c[map + 2]} << 8 | c[map + 3];
    ASSERT_EQ(chd_decode_map(h, &c[map], &c[map + 16], map_bytes, &m), 0);
    // Kinds below k_hunk_self have bytes of their own in the file, so offset and length are a
    // place to damage. For a hunk stored as a copy the offset would mean something else, and the
    // row would change bytes that have nothing to do with it.
    ASSERT_LT(m[hunk].kind, k_hunk_self);  // stored in the file, compressed or not
    r.damage(c, m[hunk].offset, m[hunk].length);
    ASSERT_TRUE(write_bytes(t.file("v.chd"), c));
    run_result res = run_on_image(t.file("v.chd"), out.path);
    // INTER01 fails in reading, so it leaves no WAV at all, and LAST is written in full. The
    // status stays 0, as for any voice file that cannot be read.
    EXPECT_EQ(res.out, dialogue_head() + k_read_failed + "Failure > INTER01.SND\n\n" + k_last_ok);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(list_dir(out.path), "LAST_01.WAV");
    EXPECT_EQ(read_bytes(out.file("LAST_01.WAV")), expected_wav(last, 33000));
  }
}

#ifdef VV_CHD_WRITER
// A file cut short after its map (which our writer can put first) loses its
// last hunks: the voice file whose bytes lay there fails, the others are read.
TEST(DiscImages, AChdHunkOutsideTheFileFailsOnlyItsFile) {
  if (!chd_codecs_built()) GTEST_SKIP() << "a build without the codec libraries reads no CHD";
  const small_disc d;
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("v.iso"), iso_image(d.files(), false).image));
  // With the map ahead of the hunks, taking 100 bytes off the end leaves the header, map and
  // metadata whole and costs only the last hunk's bytes. The hunks are stored uncompressed, so
  // their places follow the order of the sectors and the loss falls on LAST.SND.
  const std::string cmd = std::string(VV_CHD_WRITER) + " --iso '" + t.file("v.iso") +
                          "' --map-first --store all --cut -100 '" + t.file("v.chd") + "'";
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
  run_result res = run_on_image(t.file("v.chd"), out.path);
  EXPECT_EQ(res.out, dialogue_head() + k_inter_ok + k_read_failed + "Failure > LAST.SND\n\n");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV");
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(d.inter, 11000));
}

// Hunks stored as copies of an earlier one give that one's bytes; when the
// one copied is damaged, every file that holds a copy of it fails too.
TEST(DiscImages, ChdHunksStoredAsCopiesOfAnother) {
  if (!chd_codecs_built()) GTEST_SKIP() << "a build without the codec libraries reads no CHD";
  iso_file a, b;
  a.name = "INTER01.SND";
  // 40000 equal samples are 80,000 bytes, about 39 sectors or 19 hunks of two sectors. Apart from
  // the file's first and last parts all of them are equal, which is what lets the writer store
  // copies.
  const std::vector<int16_t> level(40000, 0x1234);  // every hunk of it the same bytes
  a.data = snd_file({level});
  const std::vector<int16_t> last = tone(3000, 2);
  b.name = "LAST.SND";
  b.data = snd_file({last});
  const iso_layout l = iso_image({a, b}, false);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "the hunk copied damaged" : "whole");
    temp_dir t, out;
    ASSERT_TRUE(write_bytes(t.file("v.iso"), l.image));
    // A DVD's hunks of two sectors: those past INTER01's first copy the one
    // after it, as the writer's layout says.
    const std::string writer = std::string(VV_CHD_WRITER) + " --iso '" + t.file("v.iso") + "'";
    const std::string layout = t.file("layout.txt");
    ASSERT_EQ(
        std::system((writer + " --layout '" + t.file("v.chd") + "' > '" + layout + "'").c_str()),
        0);
    std::ifstream in(layout);
    std::string word, kind;
    uint64_t hunk = 0, source = 0, copies = 0, copied = 0;
    while (in >> word >> hunk >> kind) {
      std::string rest;
      std::getline(in, rest);
      // A hunk starts at sector hunk * 2, so this passes over hunks from before the second sector
      // after INTER01's start, where other data may be equal by chance. Lines of any other kind do
      // not matter here.
      if (kind != "self" || hunk * 2 < l.data_lba[0] + 2) continue;
      source = std::stoull(rest);
      // Remembers the first source found and counts how many hunks copy that same one; 0 stands
      // for none so far. The ASSERT below makes sure that there are enough copies for the test to
      // mean something.
      if (copied == 0) copied = source;
      copies += source == copied;
    }
    ASSERT_GE(copies, 8u);
    if (damaged) {
      // Writes the image again to the same path, this time with the one source hunk altered. Only
      // that hunk's stored bytes change, yet the file must fail, as its other hunks are read from
      // it.
      ASSERT_EQ(std::system((writer + " --flip-hunk " + std::to_string(copied) + ":5 '" +
                             t.file("v.chd") + "'")
                                .c_str()),
                0);
    }
    run_result res = run_on_image(t.file("v.chd"), out.path);
    EXPECT_EQ(res.status, 0);
    if (damaged) {
      EXPECT_EQ(res.out, dialogue_head() + k_read_failed + "Failure > INTER01.SND\n\n" + k_last_ok);
      EXPECT_EQ(list_dir(out.path), "LAST_01.WAV");
    } else {
      EXPECT_EQ(res.out,
                dialogue_head() + "done > INTER01_01.WAV\nSuccess > INTER01\n\n" + k_last_ok);
      EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(level, 11000));
    }
    EXPECT_EQ(read_bytes(out.file("LAST_01.WAV")), expected_wav(last, 33000));
  }
}
#endif

// A refusal keeps standard output as it is and says on standard error what was
// recognised and what failed; no refusal reads an older session instead.
TEST(DiscImages, RefusalsSayWhy) {
  // Each row builds an image that has to be refused and gives the rest of the line that standard
  // error must show. Standard output and the status are the same in all rows, k_missing and 255,
  // so the reason line is the only thing that tells the cases apart.
  const small_disc d;
  const bytes volume = iso_image(d.files(), false).image;
  const uint32_t second = rip_next_session(static_cast<uint32_t>(volume.size() / 2048));
  // Two sessions of the same files: reading the first is an answer from the
  // wrong session, which a refusal must not become.
  rip_disc two;
  rip_disc_track one, newer;
  one.cooked = volume;
  // The newer session is laid out with its real start, so this disc would be readable if nothing
  // were damaged. Each row that uses it breaks exactly one thing.
  newer.cooked = iso_image(d.files(), false, second).image;
  newer.lba = second;
  newer.session = 2;
  two.tracks = {one, newer};
  auto put = [](const std::string& path, const std::string& s) {
    EXPECT_TRUE(write_bytes(path, bytes(s.begin(), s.end())));
    return path;
  };
  auto sheet = [&](const std::string& dir, const std::string& text) {
    // Puts a good volume beside the sheet in every case, so a row that names v.iso is refused for
    // the sheet's own content.
    EXPECT_TRUE(write_bytes(dir + "/v.iso", volume));
    return put(dir + "/x.cue", text);
  };
  // Alcohol's block of the second session's data track: after the header,
  // two session blocks, the first session's three lead-in entries and its
  // track, the second's three lead-in entries.
  const size_t mds_track2 = 88 + 2 * 24 + 7 * 80;
  struct row {
    const char* what;
    std::function<std::string(const std::string& dir)> make;  // gives the path to map
    std::string reason;  // after "VELMORA_DRIVE_D is <path>, "; <dir> is the folder
    bool chd = false;    // refused as a CHD in a build that reads none
  };
  // CHD images that chdman makes of the small disc, then damaged. The
  // volume is padded: chdman 0.251 writes a map that it cannot read itself
  // for a CHD of a few hunks.
  bytes padded = volume;
  padded.resize(300 * 2048);
  auto chd_of = [&](const std::string& t, const std::string& cue, const char* codec) {
    // The padded volume is written as v.bin whatever the sheet names; the row for audio alone
    // writes its own file first and names that one.
    EXPECT_TRUE(write_bytes(t + "/v.bin", raw_from_cooked(padded, 1)));
    put(t + "/x.cue", cue);
    const std::string cmd = std::string("chdman createcd -f -c ") + codec + " -i '" + t +
                            "/x.cue' -o '" + t + "/x.chd' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return t + "/x.chd";
  };
  auto chd_patched = [&](const std::string& t, const std::function<void(bytes&)>& patch) {
    // Makes a sound CHD, lets patch change its bytes and writes it back to the same path. Nothing
    // is recomputed after the patch, so a changed map or header stands in the file with the
    // checksums from before.
    const std::string path =
        chd_of(t, "FILE v.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "cdlz,cdzl");
    bytes b = read_bytes(path);
    patch(b);
    EXPECT_TRUE(write_bytes(path, b));
    return path;
  };
  const std::string k_chd_damaged = "a CHD image whose header, hunk map or metadata is damaged";
  const std::string generic =
      "which cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, CloneCD, Alcohol, "
      "Nero or CHD)";
  std::vector<row> rows = {
      {"a text file", [&](const std::string& t) { return put(t + "/notes.txt", "hello\n"); },
       generic},
      {"an ISO without a primary volume descriptor",
       [&](const std::string& t) {
         bytes b = volume;
         b[16 * 2048] = 3;
         EXPECT_TRUE(write_bytes(t + "/v.iso", b));
         return t + "/v.iso";
       },
       "an ISO image whose data track holds no readable ISO 9660 file system"},
      {"a sheet whose data file is missing",
       [&](const std::string& t) {
         return put(t + "/x.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 MODE1/2352\n");
       },
       "a cue sheet whose data file gone.bin is not in <dir>/"},
      // The sheet's bytes reach a terminal only escaped: ESC, BEL and a C1
      // control (CSI in UTF-8), also in the parts of a whole path that are
      // not looked for.
      {"a sheet whose missing data file's name holds control bytes",
       [&](const std::string& t) {
         // The literal is split after \x9B because the digit that follows would be taken into the
         // escape. The wanted text shows that printable characters stay as they are, while C2 9B,
         // a control character in valid UTF-8, appears as two escapes.
         return put(t + "/x.cue",
                    "FILE \"/\x1b]0;x\x07/gone\xC2\x9B"
                    "2J.bin\" BINARY\nTRACK 01 MODE1/2352\n");
       },
       "a cue sheet whose data file /\\x1b]0;x\\x07/gone\\xc2\\x9b2J.bin is not in <dir>/"},
      {"a sheet without a data track",
       [&](const std::string& t) { return sheet(t, "FILE v.iso BINARY\nTRACK 01 AUDIO\n"); },
       "a cue sheet without a data track"},
      {"a sheet of CDG tracks only",
       [&](const std::string& t) { return sheet(t, "FILE v.iso BINARY\nTRACK 01 CDG\n"); },
       "a cue sheet without a data track"},
      {"a sheet whose data file is a folder",
       [&](const std::string& t) {
         fs::create_directory(t + "/CD.bin");
         return put(t + "/x.cue", "FILE \"CD.bin\" BINARY\nTRACK 01 MODE1/2352\n");
       },
       "a cue sheet whose data file CD.bin in <dir>/ is no regular file"},
      {"a sheet of several files: the data track's file is named, not the one before",
       [&](const std::string& t) {
         return put(t + "/x.cue",
                    "FILE a.bin BINARY\nTRACK 01 AUDIO\nFILE gone.bin BINARY\nTRACK 02 MODE1/2352\n"
                    "FILE b.bin BINARY\nTRACK 03 AUDIO\n");
       },
       "a cue sheet whose data file gone.bin is not in <dir>/"},
      {"a bare name followed by a word that is no type",
       [&](const std::string& t) { return sheet(t, "FILE v.iso AUDIO\nTRACK 01 MODE1/2048\n"); },
       "a cue sheet whose line 1 is malformed"},
      {"a TRACK of no known mode",
       [&](const std::string& t) { return sheet(t, "FILE v.iso BINARY\nTRACK 01 MODE3/2352\n"); },
       "a cue sheet whose line 2 is malformed"},
      {"a malformed REM LEAD-OUT time",
       [&](const std::string& t) {
         // The time has only two parts where minutes, seconds and frames are needed. A remark that
         // the reader acts on is held to the same form as an INDEX line, and the error names its
         // line.
         return sheet(t,
                      "FILE v.iso BINARY\nTRACK 01 MODE1/2048\nREM LEAD-OUT 01:30\nREM SESSION 02\n"
                      "TRACK 02 MODE1/2048\n");
       },
       "a cue sheet whose line 3 is malformed"},
      {"a mode refusal names the track by its TRACK line",
       [&](const std::string& t) {
         // The track is the second in the sheet but has the number 07, and the message must say 7:
         // the number comes from the TRACK line, not from counting.
         return sheet(t,
                      "FILE v.iso BINARY\nTRACK 01 AUDIO\nREM SESSION 02\nTRACK 07 MODE2/2324\n");
       },
       "a cue sheet whose last session's first data track (track 7, mode MODE2/2324) is in a mode "
       "that is not read"},
      {"a sheet whose last session's data track is of a mode not read",
       [&](const std::string& t) {
         return sheet(t,
                      "FILE v.iso BINARY\nTRACK 01 MODE1/2048\nREM SESSION 02\n"
                      "TRACK 02 MODE2/2324\nINDEX 01 00:00:00\n");
       },
       "a cue sheet whose last session's first data track (track 2, mode MODE2/2324) is in a mode "
       "that is not read"},
      {"a sheet with 75 frames",
       [&](const std::string& t) {
         // Frames go from 0 to 74, so 75 is the first value that has to be refused; 60 seconds in
         // the next row is the same kind of limit.
         return sheet(t, "FILE v.iso BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:75\n");
       },
       "a cue sheet whose line 3 is malformed"},
      {"a sheet with 60 seconds",
       [&](const std::string& t) {
         return sheet(t, "FILE v.iso BINARY\r\nTRACK 01 MODE1/2048\r\nINDEX 01 00:60:00\r\n");
       },
       "a cue sheet whose line 3 is malformed"},
      {"a sheet with a time of three-digit frames",
       [&](const std::string& t) {
         return sheet(t, "FILE v.iso BINARY\nTRACK 01 MODE1/2048\nPREGAP 00:00:300\n");
       },
       "a cue sheet whose line 3 is malformed"},
      {"a sheet with a track before any file",
       [&](const std::string& t) { return sheet(t, "REM x\nTRACK 01 MODE1/2048\n"); },
       "a cue sheet whose line 2 is malformed"},
      {"a CHD file whose header is damaged",
       [&](const std::string& t) {
         return put(t + "/disc.chd", std::string("MComprHD") + std::string(200, '\x01'));
       },
       k_chd_damaged, true},
      {"a CHD image of version 3",
       [&](const std::string& t) {
         // The length is passed to the string because the literal has zero bytes in it and would
         // otherwise end at the first. The header's length field says 0x78 = 120, which is 16 +
         // 104, so the file is a complete header of version 3. The version 4 row has 0x6c = 108 =
         // 16 + 92.
         return put(t + "/v3.chd",
                    std::string("MComprHD\0\0\0\x78\0\0\0\x03", 16) + std::string(104, '\0'));
       },
       "a CHD image of version 3, which is not read: run chdman copy to bring it to version 5",
       true},
      {"a CHD image of version 4",
       [&](const std::string& t) {
         return put(t + "/v4.chd",
                    std::string("MComprHD\0\0\0\x6c\0\0\0\x04", 16) + std::string(92, '\0'));
       },
       "a CHD image of version 4, which is not read: run chdman copy to bring it to version 5",
       true},
      {"a CHD image made against a parent",
       [&](const std::string& t) { return chd_patched(t, [](bytes& b) { b[104 + 7] = 0x5A; }); },
       "a CHD made against a parent image, which is not read: run chdman copy to make it whole",
       true},
      {"a CHD image of a hard disk",
       [&](const std::string& t) {
         // chdman writes the metadata of a hard disk by itself, so no patch is needed. The image
         // is empty; it is refused for its kind before any sector is looked at.
         const std::string cmd =
             "chdman createhd -f -s 65536 -o '" + t + "/hd.chd' >/dev/null 2>&1";
         EXPECT_EQ(std::system(cmd.c_str()), 0);
         return t + "/hd.chd";
       },
       "a CHD image of a hard disk, not of a CD or DVD", true},
      {"a CHD image of a laserdisc",
       [&](const std::string& t) {
         return chd_patched(t, [](bytes& b) { std::memcpy(&b[meta_of(b)], "AVLD", 4); });
       },
       "a CHD image of a laserdisc, not of a CD or DVD", true},
      {"a CHD image of a GD-ROM",
       [&](const std::string& t) {
         return chd_patched(t, [](bytes& b) { std::memcpy(&b[meta_of(b)], "CHGD", 4); });
       },
       "a CHD image of a GD-ROM, which is not read", true},
      {"a CHD image that names a codec not read, its bytes shown escaped",
       [&](const std::string& t) {
         // Bytes 28 to 31 are the last of the header's four codec names. The name is shown with
         // its control byte as \x1B, in upper case, while the track type further down appears with
         // \x1b.
         return chd_patched(t, [](bytes& b) { std::memcpy(&b[28], "av\x1bu", 4); });
       },
       "a CHD image compressed with the codec av\\x1Bu, which is not read", true},
      {"a CHD image whose hunk map fails its check",
       [&](const std::string& t) {
         // Four bytes into the map's compressed stream, which follows the 16-byte head. The header
         // is untouched, so the damage is only found when the map is decoded and checked.
         return chd_patched(t, [](bytes& b) { b[map_of(b) + 20] ^= 0x10; });
       },
       k_chd_damaged, true},
      {"a CHD image whose metadata chain loops",
       [&](const std::string& t) {
         return chd_patched(t, [](bytes& b) {
           const size_t m = meta_of(b);
           // Copies the header's metadata offset into the entry's own field for the next entry, so
           // the first entry is followed by itself. A reader that just follows the chain would not
           // end.
           for (int k = 0; k < 8; ++k) b[m + 8 + k] = b[48 + k];
         });
       },
       k_chd_damaged, true},
      // Numbers no writer makes, each refused before anything is sized by it.
      {"a CHD image whose hunks are of 4 GiB",
       [&](const std::string& t) {
         // Byte 56 holds the size of a hunk. The value has to be refused before a buffer is made
         // from it.
         return chd_patched(t, [](bytes& b) { put_be32(b, 56, 0xFFFFFFFF); });
       },
       k_chd_damaged, true},
      {"a CHD image of no hunks",
       [&](const std::string& t) {
         // Clears the 64-bit size of the data at byte 32, and data of zero bytes has no hunks.
         return chd_patched(t, [](bytes& b) { std::fill(b.begin() + 32, b.begin() + 40, 0); });
       },
       k_chd_damaged, true},
      {"a CHD image whose metadata entry runs past the file",
       [&](const std::string& t) {
         // The four bytes after the tag are a byte of flags and a 3-byte length. The flags become
         // 0 and the length 16,777,215, which runs far past the end of the file.
         return chd_patched(t, [](bytes& b) { put_be32(b, meta_of(b) + 4, 0x00FFFFFF); });
       },
       k_chd_damaged, true},
      {"a CHD image whose track claims a billion frames",
       [&](const std::string& t) {
         return chd_patched(t, [](bytes& b) {
           // The text keeps its length. The old piece is 20 characters and is followed by the
           // three digits of 300; the new one is 16, and spaces fill the places 16 to 22, which
           // wipes the old digits as well. The line is still well formed, so the number itself has
           // to be refused.
           const std::string from = "SUBTYPE:NONE FRAMES:";
           auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
           EXPECT_NE(at, b.end());
           // The subtype's 13 bytes make room for the longer number.
           const std::string to = "FRAMES:999999999";
           std::copy(to.begin(), to.end(), at);
           std::fill(at + static_cast<long>(to.size()), at + static_cast<long>(from.size()) + 3,
                     ' ');
         });
       },
       k_chd_damaged, true},
      {"a CHD image cut short before its hunk map",
       [&](const std::string& t) {
         // Leaves 12 of the map's 16 head bytes, so the file ends inside the head and the message
         // must say that it is cut short rather than damaged.
         return chd_patched(t, [](bytes& b) { b.resize(map_of(b) + 12); });
       },
       "a CHD image that is cut short (it ends before its hunk map or metadata)", true},
      {"a CHD image whose data track's type is not known, a control byte in it",
       [&](const std::string& t) {
         return chd_patched(t, [](bytes& b) {
           const std::string from = "TYPE:MODE1_RAW";
           auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
           EXPECT_NE(at, b.end());
           // Index 10 is the underscore of MODE1_RAW: five characters of "TYPE:" and five of
           // "MODE1" come before it. The type is then unknown, and the byte has to be shown
           // escaped in the message.
           at[10] = 0x1b;
         });
       },
       "a CHD image whose data track (track 1, type MODE1\\x1bRAW) is in a mode that is not read",
       true},
      {"a CHD image of audio alone",
       [&](const std::string& t) {
         EXPECT_TRUE(write_bytes(t + "/a.bin", bytes(2352 * 40, 0x11)));
         return chd_of(t, "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "cdfl");
       },
       "a CHD image without a data track", true},
      {"a CloneCD descriptor whose .img is missing",
       [&](const std::string& t) {
         EXPECT_TRUE(ccd_write(two, t, "x"));
         std::remove((t + "/x.img").c_str());
         return t + "/x.ccd";
       },
       "a CloneCD image whose data file x.img is not in <dir>/"},
      {"a damaged CloneCD descriptor",
       [&](const std::string& t) { return put(t + "/x.ccd", "[CloneCD]\n[TRACK 1\n"); },
       "a CloneCD image whose descriptor is damaged"},
      {"a two-session .img whose .ccd beside it is damaged",
       [&](const std::string& t) {
         EXPECT_TRUE(ccd_write(two, t, "x"));
         // The .img alone could be taken for a raw image that starts with the first session's
         // volume. With a descriptor of its name beside it that cannot be read, the run has to
         // stop instead of answering from the older session.
         put(t + "/x.ccd", "[CloneCD]\r\n[TRACK 1\r\n");
         return t + "/x.img";
       },
       "a CloneCD image whose descriptor <dir>/x.ccd is damaged"},
      {"an Alcohol descriptor whose .mdf was renamed",
       [&](const std::string& t) {
         EXPECT_TRUE(mds_write(two, t, "x"));
         // The data file is still there under another name. The reader looks for the name the
         // descriptor leads to and does not pick up whatever .mdf lies beside it.
         std::rename((t + "/x.mdf").c_str(), (t + "/y.mdf").c_str());
         return t + "/x.mds";
       },
       "an Alcohol image whose data file x.mdf is not in <dir>/"},
      {"a two-session .mdf whose .mds beside it is damaged",
       [&](const std::string& t) {
         // two is shared by all rows, so the size is set back right after writing. With 2048-byte
         // sectors the .mdf mapped on its own looks like a plain ISO of the first session, and the
         // damaged .mds has to prevent that reading.
         two.sector_size = 2048;
         EXPECT_TRUE(mds_write(two, t, "x"));
         two.sector_size = 2352;
         bytes m = read_bytes(t + "/x.mds");
         m[0x53] = 0x7F;  // the session blocks far past its end
         EXPECT_TRUE(write_bytes(t + "/x.mds", m));
         return t + "/x.mdf";
       },
       "an Alcohol image whose descriptor <dir>/x.mds is damaged"},
      {"an Alcohol image whose last session's data track has a mode byte not known",
       [&](const std::string& t) {
         EXPECT_TRUE(mds_write(two, t, "x"));
         bytes m = read_bytes(t + "/x.mds");
         m[mds_track2] = 0xAE;
         EXPECT_TRUE(write_bytes(t + "/x.mds", m));
         return t + "/x.mds";
       },
       "an Alcohol image whose last session's first data track (track 2, mode 0xAE) is in a mode "
       "that is not read"},
      {"the .mdf of that image named itself",
       [&](const std::string& t) {
         EXPECT_TRUE(mds_write(two, t, "x"));
         bytes m = read_bytes(t + "/x.mds");
         // The same damage as in the row above, but the .mdf is what gets mapped, so the reason
         // has to be found by way of the descriptor beside it.
         m[mds_track2] = 0xAE;
         EXPECT_TRUE(write_bytes(t + "/x.mds", m));
         return t + "/x.mdf";
       },
       "an Alcohol image whose last session's first data track (track 2, mode 0xAE) is in a mode "
       "that is not read"},
      {"a Nero image whose last session's data track is of a mode not read",
       [&](const std::string& t) {
         rip_disc c = two;
         c.sector_size = 2048;
         bytes n = nrg_image(c, 2, true);
         // The second ETN2 chunk's one track: its mode (after offset and length).
         const char id[] = "ETN2";
         auto at = std::find_end(n.begin(), n.end(), id, id + 4);
         // find_end picks the last chunk, which is the second session's. After the 8-byte head
         // come offset and length with 8 bytes each, then a 4-byte big-endian mode; + 3 is its low
         // byte.
         n[static_cast<size_t>(at - n.begin()) + 8 + 16 + 3] = 0x04;
         EXPECT_TRUE(write_bytes(t + "/x.nrg", n));
         return t + "/x.nrg";
       },
       "a Nero image whose last session's first data track (track 2, mode 0x04) is in a mode that "
       "is "
       "not read"},
      {"an ISO without a voice file",
       [&](const std::string& t) {
         iso_file x;
         x.name = "README.TXT";
         x.data = bytes(10, 'x');
         // The empty reason marks a different case: the image is read whole, and the loop expects
         // the line about no .SND file instead of a refusal.
         EXPECT_TRUE(write_bytes(t + "/v.iso", iso_image({x}, true).image));
         return t + "/v.iso";
       },
       ""},
      {"a disc-at-once Nero image whose last session's data track is of a mode not read",
       [&](const std::string& t) {
         rip_disc c = two;
         c.sector_size = 2048;
         bytes n = nrg_image(c, 2);
         // The second DAOX chunk's one track: its mode, after the header.
         const char id[] = "DAOX";
         auto at = std::find_end(n.begin(), n.end(), id, id + 4);
         // After the chunk's 8-byte head and the 22 bytes before the first track, the mode is at
         // offset 14 of the track's entry. Again the last chunk is changed and the first session
         // is left readable.
         n[static_cast<size_t>(at - n.begin()) + 8 + 22 + 14] = 0x04;
         EXPECT_TRUE(write_bytes(t + "/x.nrg", n));
         return t + "/x.nrg";
       },
       "a Nero image whose last session's first data track (track 2, mode 0x04) is in a mode that "
       "is not read"},
      {"a Nero image without a data track",
       [&](const std::string& t) {
         rip_disc c;
         rip_disc_track a;
         a.audio_sectors = 40;
         c.tracks = {a};
         EXPECT_TRUE(write_bytes(t + "/x.nrg", nrg_image(c, 2)));
         return t + "/x.nrg";
       },
       "a Nero image without a data track"},
  };
#ifdef VV_CHD_WRITER
  // What chdman 0.251 cannot write, by our own writer.
  auto ours = [&](const std::string& t, const std::string& options) {
    // Everything goes to x.chd in the row's folder, so a second call replaces the first image.
    EXPECT_TRUE(write_bytes(t + "/v.bin", raw_from_cooked(padded, 1)));
    put(t + "/x.cue", "FILE \"v.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    const std::string cmd = std::string(VV_CHD_WRITER) + " --cue '" + t + "/x.cue' " + options +
                            " '" + t + "/x.chd' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return t + "/x.chd";
  };
  const std::vector<row> written = {
      {"a CHD of version 3 by our writer",
       [&](const std::string& t) { return ours(t, "--version 3"); },
       "a CHD image of version 3, which is not read: run chdman copy to bring it to version 5",
       true},
      {"a CHD of version 4 by our writer",
       [&](const std::string& t) { return ours(t, "--version 4"); },
       "a CHD image of version 4, which is not read: run chdman copy to bring it to version 5",
       true},
      {"a CHD made against a parent, its hunks references to the parent's",
       [&](const std::string& t) {
         // The first image is moved out of the way before the second is written to the same name.
         // Both have the same content, so the second one's hunks can be references into the
         // parent.
         const std::string parent = ours(t, "");
         std::rename(parent.c_str(), (t + "/parent.chd").c_str());
         return ours(t, "--parent '" + t + "/parent.chd'");
       },
       "a CHD made against a parent image, which is not read: run chdman copy to make it whole",
       true},
      {"a CHD whose map's head is damaged (its widths)",
       [&](const std::string& t) { return ours(t, "--flip-map-head 12"); }, k_chd_damaged, true},
      {"a CHD whose map's stream is damaged, the map before the hunks",
       [&](const std::string& t) { return ours(t, "--map-first --flip-map 3"); }, k_chd_damaged,
       true},
      {"a CHD cut short inside its map", [&](const std::string& t) { return ours(t, "--cut -5"); },
       "a CHD image that is cut short (it ends before its hunk map or metadata)", true},
      {"a CHD cut short inside its header",
       [&](const std::string& t) { return ours(t, "--cut 100"); },
       "a CHD image that is cut short (it ends before its hunk map or metadata)", true},
  };
  rows.insert(rows.end(), written.begin(), written.end());
#endif
  // For each row: nothing is written, standard output keeps its one message, and standard error
  // holds exactly one line.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir t, out;
    const std::string path = r.make(t.path);
    run_result res = run_on_image(path, out.path);
    EXPECT_EQ(res.out, dialogue_head() + k_missing);
    EXPECT_EQ(res.status, 255);
    EXPECT_EQ(list_dir(out.path), "");
    // A build without the codecs gives one reason for every CHD, whatever is wrong with it, so
    // rows marked chd expect that line there.
    const std::string reason_of_build =
        r.chd && !chd_codecs_built()
            ? "a CHD image, which this build does not read (it was made without the codec "
              "libraries)"
            : r.reason;
    if (reason_of_build.empty()) {
      // An image read whole: its root holds no voice file.
      EXPECT_EQ(res.err, "velmora-voice: no .SND file in " + path + "/\n");
      continue;
    }
    std::string reason = reason_of_build;
    // Replaces every <dir>, since some reasons name the folder of the descriptor. The path put in
    // does not contain the mark, so the loop ends.
    for (size_t at; (at = reason.find("<dir>")) != std::string::npos;)
      reason.replace(at, 5, t.path);
    EXPECT_EQ(res.err, "velmora-voice: VELMORA_DRIVE_" + std::string(1, test_drive_letter()) +
                           " is " + path + ", " + reason + "\n");
  }
}

// Every name and path a reason line gives comes from outside (the mapping,
// a sheet, a descriptor, the file system): its control bytes, C1 ones in
// UTF-8 and raw, reach standard error escaped, here in a pipe; UTF-8 and
// Shift-JIS names read as they are.
TEST(DiscImages, ReasonLinesShowEveryNameEscaped) {
  // Where the test before this one checks the reasons, this one checks how names are shown in
  // them. The folder's name is part of the mapped path and of the paths in the message, so one
  // strange folder name tests several places of a line at once.
  const small_disc d;
  const bytes volume = iso_image(d.files(), false).image;
  struct row {
    const char* what;
    std::string folder;                                       // made below the test's folder
    std::function<std::string(const std::string& dir)> make;  // gives the path to map
    std::string err;  // after "velmora-voice: "; <t> is the test's folder
  };
  auto put = [](const std::string& path, const std::string& s) {
    EXPECT_TRUE(write_bytes(path, bytes(s.begin(), s.end())));
    return path;
  };
  const std::string v = std::string("VELMORA_DRIVE_") + test_drive_letter() + " is ";
  const row rows[] = {
      {"a mapped path and a sheet's folder with ESC and BEL", "r\x1b]0;x\x07",
       [&](const std::string& dir) {
         return put(dir + "/x.cue", "FILE gone.bin BINARY\nTRACK 01 MODE1/2352\n");
       },
       v + "<t>/r\\x1b]0;x\\x07/x.cue, a cue sheet whose data file gone.bin is not in "
           "<t>/r\\x1b]0;x\\x07/"},
      {"a raw 8-bit CSI in a data file's name from a sheet marked UTF-8", "bom",
       [&](const std::string& dir) {
         return put(dir + "/x.cue",
                    "\xEF\xBB\xBF"
                    "FILE \"gone\x9B"
                    "2J.bin\" BINARY\nTRACK 01 MODE1/2352\n");
       },
       v + "<t>/bom/x.cue, a cue sheet whose data file gone\\x9b2J.bin is not in <t>/bom/"},
      {"a damaged descriptor's path",
       "d\xC2\x9B"
       "2J",
       [&](const std::string& dir) {
         // x.img is a good volume by itself; the damaged x.ccd beside it makes the program name
         // the descriptor, and with it the folder, in the message.
         EXPECT_TRUE(write_bytes(dir + "/x.img", volume));
         put(dir + "/x.ccd", "[CloneCD]\r\n[TRACK 1\r\n");
         return dir + "/x.img";
       },
       v + "<t>/d\\xc2\\x9b2J/x.img, a CloneCD image whose descriptor "
           "<t>/d\\xc2\\x9b2J/x.ccd is damaged"},
      {"an image without a voice file, its path in the line of no .SND file", "n\r",
       [&](const std::string& dir) {
         iso_file x;
         x.name = "README.TXT";
         x.data = bytes(10, 'x');
         EXPECT_TRUE(write_bytes(dir + "/v.iso", iso_image({x}, false).image));
         return dir + "/v.iso";
       },
       "no .SND file in <t>/n\\x0d/v.iso/"},
      {"UTF-8 and Shift-JIS folders read as they are", "\xE3\x82\xBD\x83\x5C\x95\x5C",
       [&](const std::string& dir) { return put(dir + "/notes.txt", "hello\n"); },
       v + "<t>/\xE3\x82\xBD\x83\x5C\x95\x5C/notes.txt, which cannot be opened as a disc image "
           "(ISO, raw BIN/IMG, cue sheet, CloneCD, Alcohol, Nero or CHD)"},
      {"a Shift-JIS folder whose lead bytes are 0x80-0x9F", "\x83\x5C\x95\x5C",
       [&](const std::string& dir) { return put(dir + "/notes.txt", "hello\n"); },
       v + "<t>/\x83\x5C\x95\x5C/notes.txt, which cannot be opened as a disc image "
           "(ISO, raw BIN/IMG, cue sheet, CloneCD, Alcohol, Nero or CHD)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir t, out;
    const std::string dir = t.path + "/" + r.folder;
    // The folder names have control bytes in them, which POSIX file systems allow; this test is
    // not built for Windows. If the folder could not be made, the row would test nothing, hence
    // the ASSERT.
    ASSERT_TRUE(fs::create_directory(dir));
    const std::string path = r.make(dir);
    run_result res = run_on_image(path, out.path);
    EXPECT_EQ(res.status, 255);
    std::string want = "velmora-voice: " + r.err + "\n";
    for (size_t at; (at = want.find("<t>")) != std::string::npos;) want.replace(at, 3, t.path);
    // The bytes 83 and 95 of the Shift-JIS rows have the values of C1 controls, yet they must come
    // out unchanged because each begins a two-byte character. In the row marked UTF-8 the lone 9B
    // begins none and is escaped.
    EXPECT_EQ(res.err, want);
  }
  {
    SCOPED_TRACE("a sheet mapped by its bare name: its folder is ./");
    temp_dir out;
    // The sheet is put into the output folder because the mapping is a bare name, which is found
    // from the folder the program runs in. With no folder in the mapped path, the message has to
    // say "./" and not leave the place empty.
    put(out.file("x.cue"), "FILE gone.bin BINARY\nTRACK 01 MODE1/2352\n");
    run_result res = run_on_image("x.cue", out.path);
    EXPECT_EQ(res.err,
              "velmora-voice: " + v + "x.cue, a cue sheet whose data file gone.bin is not in ./\n");
  }
}
#endif

}  // namespace
