// Writes the image fuzzer's seeds: cooked and raw images with and without
// Joliet, Mode 2 sectors of 2336 bytes, a file of two extents, cue sheets (a
// leading 'c') of the forms rip tools write, Nero images of both versions and
// of every sector size, CHD images of every codec chdman writes (when it is
// there), and the tagged descriptors of fuzz/disc_fuzz_files.h.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/disc_fuzz_files.h"

int main(int argc, char** argv) {
  // A second argument: our CHD writer, for the codecs chdman 0.251 lacks.
  if (argc != 2 && argc != 3) return 2;
  const std::string dir = argv[1];
  iso_file a, b, d;
  a.name = "INTER01.SND";
  a.data = bytes(3000, 0x22);
  b.name = "LAST.SND";
  b.data = bytes(4200, 0x33);
  b.extents = {2048, 2152};
  d.name = "DATA";
  d.flags = 0x02;
  bytes plain = iso_image({a, b, d}, false).image;
  bytes joliet = iso_image({a, b}, true).image;
  auto text = [](const std::string& s) { return bytes(s.begin(), s.end()); };
  // Mode 2 sectors without sync and header.
  bytes raw2 = raw_from_cooked(plain, 2), mode2_2336;
  for (size_t at = 0; at < raw2.size(); at += 2352)
    mode2_2336.insert(mode2_2336.end(), raw2.begin() + static_cast<long>(at + 16),
                      raw2.begin() + static_cast<long>(at + 2352));
  bool ok =
      write_bytes(dir + "/plain.iso", plain) && write_bytes(dir + "/joliet.iso", joliet) &&
      write_bytes(dir + "/mode1.bin", raw_from_cooked(joliet, 1)) &&
      write_bytes(dir + "/mode2.bin", raw2) && write_bytes(dir + "/mode2_2336.bin", mode2_2336) &&
      write_bytes(dir + "/sheet_2336", text("cFILE a2336.bin BINARY\nTRACK 01 MODE2/2336\n")) &&
      write_bytes(dir + "/sheet_from_disc_start",
                  text("cFILE a.bin BINARY\nTRACK 01 AUDIO\nREM SESSION 02\nFILE s2.bin BINARY\n"
                       "TRACK 02 MODE1/2352\nINDEX 01 00:00:00\n")) &&
      write_bytes(dir + "/sheet_raw", text("cFILE \"a.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n"
                                           "    INDEX 01 00:00:00\r\n")) &&
      write_bytes(dir + "/sheet_iso",
                  text("c\xEF\xBB\xBFREM x\nfile a.iso\ntrack 1 mode1/2048\n")) &&
      write_bytes(dir + "/sheet_audio",
                  text("cFILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                       "TRACK 02 MODE2/2352\nINDEX 00 00:00:10\nINDEX 01 00:00:00\n")) &&
      write_bytes(dir + "/sheet_sessions",
                  text("cREM SESSION 01\nFILE \"C:\\rips\\a.bin\" BINARY\nTRACK 01 AUDIO\n"
                       "PREGAP 00:02:00\nINDEX 01 00:00:00\nREM LEAD-OUT 01:30:00\nREM SESSION 02\n"
                       "REM LEAD-IN 01:00:00\nREM PREGAP 00:02:00\nFILE a.iso BINARY\n"
                       "TRACK 02 MODE1/2048\nINDEX 01 00:00:00\n"));
  // The rip tools' forms, of a small volume; the descriptors are seeds, the
  // data files the fuzzer's own.
  // No pregap in the Nero seeds: the fuzzer's inputs are short, and the
  // footer must stay in them.
  rip_disc one, two;
  one.nero_pregap = two.nero_pregap = 0;
  rip_disc_track t;
  t.cooked = joliet;
  one.tracks = {t};
  rip_disc_track audio, second;
  audio.audio_sectors = 20;
  second.lba = rip_next_session(20);
  second.cooked = iso_image({a, b}, true, second.lba).image;
  second.session = 2;
  second.mode = 2;
  two.tracks = {audio, second};
  one.sector_size = 2048;
  ok = ok && write_bytes(dir + "/v2_dao.nrg", nrg_image(one, 2)) &&
       write_bytes(dir + "/v1_tao.nrg", nrg_image(one, 1, true));
  one.sector_size = 2352;
  ok = ok && write_bytes(dir + "/v1_dao.nrg", nrg_image(one, 1)) &&
       write_bytes(dir + "/v2_two.nrg", nrg_image(two, 2)) &&
       write_bytes(dir + "/v2_two_tao.nrg", nrg_image(two, 2, true));
  two.sector_size = 2448;
  ok = ok && write_bytes(dir + "/v2_2448.nrg", nrg_image(two, 2)) &&
       write_bytes(dir + "/v1_2448_tao.nrg", nrg_image(two, 1, true));
  two.sector_size = 2336;
  ok = ok && write_bytes(dir + "/v2_2336.nrg", nrg_image(two, 2)) &&
       write_bytes(dir + "/chd.bin", text("MComprHD" + std::string(120, '\0')));
  // CHD images of a small volume: the hunk map, the metadata and each codec.
  // chdman 0.251 writes a map it cannot read for a CHD of a few hunks, hence
  // the padding. Made only where chdman is.
  if (ok && std::system("command -v chdman >/dev/null 2>&1") == 0) {
    bytes padded = joliet;
    padded.resize(64 * 2048);
    ok = write_bytes(dir + "/chd_src.bin", raw_from_cooked(padded, 1)) &&
         write_bytes(dir + "/chd_src.cue",
                     text("FILE \"chd_src.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    for (const char* codec : {"none", "cdlz", "cdzl", "cdfl"}) {
      const std::string cmd = std::string("chdman createcd -f -c ") + codec + " -i '" + dir +
                              "/chd_src.cue' -o '" + dir + "/cd_" + codec + ".chd' >/dev/null 2>&1";
      ok = ok && std::system(cmd.c_str()) == 0;
    }
    const std::string dvd = "chdman createraw -f -hs 4096 -us 2048 -c none -i '" + dir +
                            "/joliet.iso' -o '" + dir + "/dvd0.chd' && chdman addmeta -i '" + dir +
                            "/dvd0.chd' -t 'DVD ' -vt '' && chdman copy -f -c lzma,zlib,flac -i '" +
                            dir + "/dvd0.chd' -o '" + dir + "/dvd_lzma_zlib_flac.chd'";
    ok = ok && std::system(("(" + dvd + ") >/dev/null 2>&1").c_str()) == 0;
    if (argc == 3) {
      const std::string writer = std::string(argv[2]) + " --cue '" + dir + "/chd_src.cue' ";
      ok = ok &&
           std::system((writer + "--codecs cdzs,cdlz,cdzl,cdfl --rotate '" + dir +
                        "/cd_cdzs_rotated.chd' >/dev/null 2>&1")
                           .c_str()) == 0 &&
           std::system((std::string(argv[2]) + " --iso '" + dir + "/joliet.iso' --codecs zstd '" +
                        dir + "/dvd_zstd.chd' >/dev/null 2>&1")
                           .c_str()) == 0;
    }
    for (const char* f : {"chd_src.bin", "chd_src.cue", "dvd0.chd"})
      std::remove((dir + "/" + f).c_str());
  }
  // The descriptors, each after its tag; their data files stay with the
  // fuzzer, which writes the same ones.
  const std::string made = dir + "/.discs";
  std::error_code ec;
  std::filesystem::create_directories(made, ec);
  if (!ok || ec || !fuzz_write_discs(made)) return 1;
  for (const fuzz_place& p : k_fuzz_places) {
    if (p.tag == 'c') continue;
    bytes d = read_bytes(made + "/" + p.descriptor);
    d.insert(d.begin(), static_cast<uint8_t>(p.tag));
    ok = ok && !d.empty() && write_bytes(dir + "/" + std::string(p.descriptor) + "_seed", d);
  }
  std::filesystem::remove_all(made, ec);
  return ok && !ec ? 0 : 1;
}
