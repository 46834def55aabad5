/*
 * Checks that control bytes in a name come out as visible \xNN text while other bytes, Japanese
 * ones included, pass unchanged. Two tables of names drive it: the first passes a UTF-8 flag with
 * each name, the second passes the name alone, so the bytes themselves must decide.
 */
#include "platform/shown_name.h"

#include <gtest/gtest.h>

TEST(ShownName, ControlBytesAreEscapedAndEverythingElseKept) {
  struct row {
    const char* what;
    const char* name;
    // Decides the two-byte C1 controls: C2 9B is escaped when true and kept when false. Bytes
    // below 0x20 and 0x7F are escaped either way.
    bool utf8;
    const char* shown;
  };
  // Literals are split after \x9b because a hex escape takes every hex digit that follows, so the
  // 2 of "2J" would join it.
  const row rows[] = {
      {"plain", "INTER01.SND", false, "INTER01.SND"},
      {"escape and bell", "A\x1b]0;t\x07", false, "A\\x1b]0;t\\x07"},
      {"carriage return, tab, delete", "\r\t\x7f", false, "\\x0d\\x09\\x7f"},
      {"first and last control byte", "\x01\x1f", true, "\\x01\\x1f"},
      {"Shift-JIS kept, 0x5C trail byte included", "\x83\x5c\x81\x5b", false, "\x83\x5c\x81\x5b"},
      {"UTF-8 kept", "\xe3\x82\xbd.SND", true, "\xe3\x82\xbd.SND"},
      {"a UTF-8 C1 control",
       "A\xc2\x9b"
       "2J",
       true, "A\\xc2\\x9b2J"},
      {"the same bytes where no C1 is obeyed are Shift-JIS",
       "A\xc2\x9b"
       "2J",
       false,
       "A\xc2\x9b"
       "2J"},
      {"the first and the last C1 control", "\xc2\x80\xc2\x9f", true, "\\xc2\\x80\\xc2\\x9f"},
      {"U+00A0 is no control", "\xc2\xa0", true, "\xc2\xa0"},
      {"a lone C2 at the end", "\xc2", true, "\xc2"},
      {"empty", "", true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(shown_name(r.name, r.utf8), r.shown);
  }
}

// Reason lines: the console's escaping, C1 controls in UTF-8 always, and raw
// 8-bit C1 bytes where the name is no valid Shift-JIS.
TEST(ShownName, InALineRawC1BytesAreEscapedUnlessTheNameIsShiftJis) {
  struct row {
    const char* what;
    const char* name;
    const char* shown;
  };
  // In "A\x9b2J" the 0x9B could lead a Shift-JIS pair, but 0x32 is below the lowest trail byte,
  // 0x40, so it is escaped; in 0x95 0x5C the pair is complete and stays.
  const row rows[] = {
      {"plain", "/r/disc.cue", "/r/disc.cue"},
      {"ESC and BEL", "/r\x1b]0;x\x07", "/r\\x1b]0;x\\x07"},
      {"a UTF-8 C1 control",
       "A\xc2\x9b"
       "2J",
       "A\\xc2\\x9b2J"},
      {"a raw CSI after ASCII",
       "A\x9b"
       "2J",
       "A\\x9b2J"},
      {"the first and the last raw C1 byte among UTF-8", "\xe3\x82\xbd\x80\x9f",
       "\xe3\x82\xbd\\x80\\x9f"},
      {"UTF-8 whose continuation bytes are 0x80-0x9F", "\xe3\x82\x80\xe3\x83\x9f",
       "\xe3\x82\x80\xe3\x83\x9f"},
      {"Shift-JIS whose lead bytes are 0x80-0x9F", "\x83\x5c\x95\x5c\x81\x9b",
       "\x83\x5c\x95\x5c\x81\x9b"},
      {"a Shift-JIS lead byte without its trail byte", "\x83", "\\x83"},
      {"U+00A0 and 0xA0 are no controls", "\xc2\xa0\xa0", "\xc2\xa0\xa0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(shown_in_line(r.name), r.shown);
  }
}
