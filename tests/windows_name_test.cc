// The names the page refuses to save because Windows cannot hold them.
#include "platform/windows_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the length beside the pointer, so a zero byte inside a name reaches the check instead of
// ending the name there.
bool holds(const std::string& name) { return windows_holds_name(name.data(), name.size()); }

// Near misses of the refused names: CON_01 and CONSOLE go on after the device name, COM10 has a
// second digit and LPT has none. The UTF-8 bytes of ソ and ¥ are all 0x80 or above, so neither
// holds a backslash byte.
TEST(WindowsName, TheDiscsUsualNamesAndTheirOwnCharactersAreHeld) {
  for (const char* name : {"INTER01_01.WAV", "LAST_12.WAV", "INTER\xE3\x82\xBD_01.WAV",  // ソ
                           "INTER\xC2\xA5X_01.WAV",                                      // ¥
                           "INTER\xF0\x9F\x8E\xA4_01.WAV",                               // an emoji
                           "CONSOLE_01.WAV", "CON_01.WAV", "NULL.WAV", "COM10.WAV", "LPT.WAV",
                           "AUX1.WAV", ".INTER01_01.WAV.1-0.tmp", "A B.WAV", "INTER~1.WAV"}) {
    EXPECT_TRUE(holds(name)) << name;
  }
}

TEST(WindowsName, SeparatorsWildcardsControlBytesDevicesAndTrailingDotsAreNot) {
  // The explicit 14 keeps the zero byte and the 8 characters after it. Built from the bare
  // literal, the string would end at INTER, which has nothing to refuse.
  const std::string nul_inside("INTER\0X_01.WAV", 14);
  // From CON on, the rows pin down how a device is recognised: case is ignored, the part before
  // the first dot decides (Nul.txt.WAV), and spaces before that dot do not help (PRN  .WAV). C2 B9
  // and C2 B3 are superscript one and three, which count as port digits too.
  for (const std::string& name : {std::string("INTER\\X_01.WAV"),
                                  std::string("INTER/X_01.WAV"),
                                  std::string("INTER:X_01.WAV"),
                                  std::string("INTER*_01.WAV"),
                                  std::string("INTER?_01.WAV"),
                                  std::string("INTER\"_01.WAV"),
                                  std::string("INTER<_01.WAV"),
                                  std::string("INTER>_01.WAV"),
                                  std::string("INTER|_01.WAV"),
                                  std::string("INTER\x01_01.WAV"),
                                  std::string("INTER\x1F_01.WAV"),
                                  std::string("\tX.WAV"),
                                  nul_inside,
                                  std::string(""),
                                  std::string("X.WAV."),
                                  std::string("X.WAV "),
                                  std::string("CON"),
                                  std::string("con.WAV"),
                                  std::string("Nul.txt.WAV"),
                                  std::string("PRN  .WAV"),
                                  std::string("AUX"),
                                  std::string("COM1.WAV"),
                                  std::string("com0"),
                                  std::string("LPT9.WAV"),
                                  std::string("LPT\xC2\xB9.WAV"),
                                  std::string("COM\xC2\xB3"),
                                  std::string("CONIN$.WAV"),
                                  std::string("conout$")}) {
    EXPECT_FALSE(holds(name)) << name;
  }
}

// The limit is 255 units, extension included: 251 + 4 is held, 252 + 4 = 256 is not.
TEST(WindowsName, TheLengthIsCountedInUtf16Units) {
  EXPECT_TRUE(holds(std::string(251, 'A') + ".WAV"));
  EXPECT_FALSE(holds(std::string(252, 'A') + ".WAV"));
  std::string kana;  // ソ: three bytes, one unit
  // 753 bytes but 251 units, so a count in bytes would wrongly refuse this name.
  for (int i = 0; i < 251; ++i) kana += "\xE3\x82\xBD";
  EXPECT_TRUE(holds(kana + ".WAV"));
  std::string emoji;  // four bytes, two units
  // 252 units, 256 with the extension. A count in code points would give 130 and let the name
  // through.
  for (int i = 0; i < 126; ++i) emoji += "\xF0\x9F\x8E\xA4";
  EXPECT_FALSE(holds(emoji + ".WAV"));
}

}  // namespace
