// Writes the image fuzzer's seeds: cooked and raw images with and without
// Joliet, a file of two extents, and cue sheets (a leading 'c') of the forms
// rip tools write.
#include <string>

#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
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
  bool ok =
      write_bytes(dir + "/plain.iso", plain) && write_bytes(dir + "/joliet.iso", joliet) &&
      write_bytes(dir + "/mode1.bin", raw_from_cooked(joliet, 1)) &&
      write_bytes(dir + "/mode2.bin", raw_from_cooked(plain, 2)) &&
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
  return ok ? 0 : 1;
}
