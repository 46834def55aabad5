#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

TEST(TerminalText, LocaleIsUtf8FromTheFirstSetVariable) {
  struct row {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  const row rows[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {"C", nullptr, "ja_JP.UTF-8", false},  // LC_ALL wins
      {"", "C.UTF-8", "ja_JP.SJIS", true},   // an empty variable counts as unset
      {nullptr, nullptr, "ja_JP.SJIS", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "UTF-8", false},  // no code set part
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lang ? r.lang : "(null)");
    EXPECT_EQ(locale_is_utf8(r.all, r.ctype, r.lang), r.utf8);
  }
}

TEST(TerminalText, ShiftJisBecomesUtf8AndAsciiStays) {
  std::string text = sjis("Error!  ドライブが無効です。\n");
  EXPECT_EQ(sjis_to_utf8(text.data(), text.size()), "Error!  ドライブが無効です。\n");
}

TEST(TerminalText, BytesThatDoNotConvertAreKept) {
  // A lone lead byte cannot be converted; the text is shown as it is.
  std::string text = "abc\x83";
  EXPECT_EQ(sjis_to_utf8(text.data(), text.size()), text);
}
