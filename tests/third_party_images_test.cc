// Images made by programs we did not write (genisoimage, xorriso, pycdlib,
// vcdimager, chdman, bchunk, toc2cue) from a folder: each gives the result a lettered
// host shows for it, block for block and WAV for WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/test_support.h"
#include "tools/raw_sectors.h"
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

// The fixture folder, with INTER02.SND or without it.
bool fill(const std::string& dir, bool inter02) {
  return write_bytes(dir + "/INTER01.SND", snd_file({tone(100, 1), tone(7, 2)})) &&
         write_bytes(dir + "/LAST.SND", snd_file({tone(3000, 4)})) &&
         write_bytes(dir + "/TITLE.SND", snd_file({tone(10, 5)})) &&
         (!inter02 || write_bytes(dir + "/INTER02.SND", snd_file({tone(5000, 3)})));
}

bool shell(const std::string& command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

TEST(ThirdPartyImages, GiveWhatALetteredHostShows) {
  if (std::system("command -v genisoimage >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "genisoimage is not installed";
  temp_dir all, without, t;
  ASSERT_TRUE(fill(all.path, true) && fill(without.path, false));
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

// A few packs of an MPEG-1 program stream, as vcdimager needs one to make a
// Video CD: pack headers, a system header and video packets that hold a
// sequence header, a group and pictures, each pack one 2324-byte sector.
bytes mpeg_stream() {
  bytes out;
  for (uint32_t i = 0; i < 30; ++i) {
    const uint32_t scr = i * 3600, mux = 3528;
    bytes pack = {0,
                  0,
                  1,
                  0xBA,
                  static_cast<uint8_t>(0x21 | ((scr >> 29) & 0x0E)),
                  static_cast<uint8_t>(scr >> 22),
                  static_cast<uint8_t>(0x01 | ((scr >> 14) & 0xFE)),
                  static_cast<uint8_t>(scr >> 7),
                  static_cast<uint8_t>(0x01 | ((scr << 1) & 0xFE)),
                  static_cast<uint8_t>(0x80 | (mux >> 15)),
                  static_cast<uint8_t>(mux >> 7),
                  static_cast<uint8_t>(((mux << 1) & 0xFE) | 1)};
    const bytes picture = {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8};
    bytes payload = picture;
    if (i == 0) {
      const bytes system = {0,        0,    1,    0xBB, 0,    9,    pack[9], pack[10],
                            pack[11], 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E};
      pack.insert(pack.end(), system.begin(), system.end());
      payload = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x14, 0x00, 0x2B, 0xFC, 0x20,  // sequence
                 0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00};                         // group
      payload.insert(payload.end(), picture.begin(), picture.end());
    }
    const size_t length = 2324 - pack.size() - 6;
    bytes packet = {
        0, 0, 1, 0xE0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x0F};
    packet.insert(packet.end(), payload.begin(), payload.end());
    packet.resize(6 + length, 0);
    out.insert(out.end(), pack.begin(), pack.end());
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

// pycdlib's own writer, driven as a user's script would: interchange level,
// then any of joliet, rock, udf, hide=NAME (from ISO 9660 alone) and
// hide-joliet=NAME.
const char pycdlib_script[] = R"(import os, sys, pycdlib
src, out, level = sys.argv[1], sys.argv[2], int(sys.argv[3])
opts = dict(o.partition('=')[::2] for o in sys.argv[4:])
iso = pycdlib.PyCdlib()
iso.new(interchange_level=level, joliet=3 if 'joliet' in opts else None,
        rock_ridge='1.09' if 'rock' in opts else None, udf='2.60' if 'udf' in opts else None)
def primary(name): return '/' + name + ('' if level == 4 else ';1')
for name in sorted(os.listdir(src)):
    links = {'joliet_path': '/' + name} if 'joliet' in opts else {}
    if 'rock' in opts: links['rr_name'] = name
    if 'udf' in opts: links['udf_path'] = '/' + name
    iso.add_file(os.path.join(src, name), primary(name), **links)
if 'hide' in opts: iso.rm_hard_link(iso_path=primary(opts['hide']))
if 'hide-joliet' in opts: iso.rm_hard_link(joliet_path='/' + opts['hide-joliet'])
iso.write(out)
)";

TEST(ThirdPartyImages, EveryToolAtItsOptions) {
  if (!shell("command -v genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  temp_dir all, without, t;
  ASSERT_TRUE(fill(all.path, true) && fill(without.path, false));
  const outcome folder = outcome_of(all.path), folder_without = outcome_of(without.path);
  ASSERT_EQ(folder.blocks.size(), 3u) << text(folder);

  // Rips of a disc whose data track follows 300 sectors of audio: its file
  // system counts sectors from the disc's start (at 450, after the two-second
  // pregap), or, in own.bin, from the track's.
  ASSERT_TRUE(genisoimage("-J", t.file("plain.iso"), all.path));
  ASSERT_TRUE(genisoimage("-J -C 0,450", t.file("at450.iso"), all.path));
  const bytes plain = read_bytes(t.file("plain.iso")), at450 = read_bytes(t.file("at450.iso"));
  auto put = [&](const std::string& name, const bytes& b) {
    ASSERT_TRUE(write_bytes(t.file(name), b));
  };
  auto cat = [](bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto sheet = [&](const std::string& name, const std::string& s) {
    put(name, bytes(s.begin(), s.end()));
  };
  put("data.bin", raw_from_cooked(plain, 1));
  sheet("data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  put("mixed.bin", cat(raw_audio(450), raw_from_cooked(at450, 1, 450)));
  const std::string audio_first = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  sheet("mixed.cue", "FILE \"mixed.bin\" BINARY\n" + audio_first +
                         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n");
  put("Split (Track 1).bin", raw_audio(300));
  put("Split (Track 2).bin", raw_from_cooked(at450, 1, 450));
  sheet("split.cue", "FILE \"Split (Track 1).bin\" BINARY\n" + audio_first +
                         "FILE \"Split (Track 2).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                         "    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
  put("own.bin", cat(raw_audio(300), raw_from_cooked(plain, 1, 300)));
  sheet("own.cue", "FILE \"own.bin\" BINARY\n" + audio_first +
                       "  TRACK 02 MODE1/2352\n    INDEX 01 00:04:00\n");
  put("m2.bin", raw_from_cooked(plain, 2));
  sheet("m2.cue", "FILE \"m2.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
  sheet("mixed.toc",
        "CD_ROM\nTRACK AUDIO\nDATAFILE \"mixed.bin\" 00:04:00\nTRACK MODE1_RAW\n"
        "DATAFILE \"mixed.bin\" #705600 00:00:00\nSTART 00:02:00\n");
  sheet("make_iso.py", pycdlib_script);
  const std::string py =
      shell("python3 -c 'import pycdlib'") ? "python3" : "/usr/bin/python3";  // Debian's
  const std::string mkiso = "xorriso -as mkisofs -o x.iso ";
  const std::string pycdlib = py + " make_iso.py '" + all.path + "' x.iso ";
  const std::string chd = "chdman createcd -f -o x.chd -i ";
  const std::string back = " && chdman extractcd -f -i x.chd -o x.cue -ob x.bin";
  const std::string dir = " '" + all.path + "'";
  put("a.mpg", mpeg_stream());
  // The files beside the video in the disc's root; the sheet names the data
  // file by its whole path.
  std::string vcd = "vcdimager -c '" + t.file("x.cue") + "' -b '" + t.file("x.bin") + "'";
  for (const char* name : {"INTER01.SND", "INTER02.SND", "LAST.SND", "TITLE.SND"})
    vcd += " --add-file='" + all.file(name) + "'," + name;

  struct row {
    std::string probe;    // a command that fails when the tool is missing
    std::string command;  // run in t, makes image
    std::string image;
    const outcome& expected;
  };
  const row rows[] = {
      {"command -v xorriso", mkiso + "-J" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-iso-level 1" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-iso-level 3 -J" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-iso-level 4 -J -R" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-R" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-r -J -joliet-long -hfsplus" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-J -hide INTER02.SND" + dir, "x.iso", folder},
      {"command -v xorriso", mkiso + "-J -hide-joliet INTER02.SND" + dir, "x.iso", folder_without},
      // On an image file xorriso rewrites the volume descriptors at sector 16
      // for each session it appends, so the image shows the last one.
      {"command -v xorriso",
       "xorriso -outdev x.iso -joliet on -map '" + without.path +
           "' / -commit && xorriso -dev x.iso -joliet on -map '" + all.path + "' / -commit",
       "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "1", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "1 joliet rock udf", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "2 joliet", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "2 rock", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "3", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "3 joliet udf", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "4", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "4 joliet rock", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "4 joliet hide=INTER02.SND", "x.iso", folder},
      {py + " -c 'import pycdlib'", pycdlib + "4 joliet hide-joliet=INTER02.SND", "x.iso",
       folder_without},
      {"command -v chdman", chd + "plain.iso" + back, "x.cue", folder},
      {"command -v chdman", chd + "data.cue" + back, "x.cue", folder},
      {"command -v chdman", chd + "mixed.cue" + back, "x.cue", folder},
      {"command -v chdman", chd + "split.cue" + back, "x.cue", folder},
      {"command -v chdman && command -v toc2cue",
       chd + "split.cue && chdman extractcd -f -i x.chd -o x.toc -ob x.bin && toc2cue x.toc x.cue",
       "x.cue", folder},
      {"command -v toc2cue", "toc2cue mixed.toc x.cue", "x.cue", folder},
      {"command -v vcdimager", vcd + " -t vcd11 a.mpg", "x.cue", folder},
      {"command -v vcdimager", vcd + " -t vcd2 a.mpg", "x.cue", folder},
      {"command -v vcdimager", vcd + " --sector-2336 a.mpg", "x.cue", folder},
      {"command -v vcdimager", vcd + " --sector-2336 a.mpg", "x.bin", folder},
      // bchunk writes a WAV per audio track and an ISO per data track, no
      // sheet: the ISO of a track whose sectors count from the track's start.
      {"command -v bchunk", "bchunk -w own.bin own.cue x", "x02.iso", folder},
      {"command -v bchunk", "bchunk m2.bin m2.cue x", "x01.iso", folder},
      {"command -v bchunk", "bchunk -r m2.bin m2.cue x", "x01.iso", folder},  // raw sectors
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    if (!shell(r.probe)) {
      std::printf("skipped, the tool is missing: %s\n", r.command.c_str());
      continue;
    }
    for (const char* old : {"x.iso", "x.cue", "x.bin", "x.chd", "x.toc", "x01.iso", "x02.iso"})
      fs::remove(t.file(old));
    ASSERT_TRUE(shell("cd '" + t.path + "' && " + r.command));
    outcome o = outcome_of(t.file(r.image));
    EXPECT_TRUE(same(o, r.expected)) << text(o);
  }
}

}  // namespace
