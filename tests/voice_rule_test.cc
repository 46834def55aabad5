/*
 * Runs voice_rate over a table of file names, expecting a playback rate for voice files and 0 for
 * the rest.
 */
#include "voice/voice_rule.h"

#include <gtest/gtest.h>

TEST(VoiceRule, PicksVoiceFilesByNameIgnoringAsciiCaseOnly) {
  struct row {
    const char* name;
    int32_t rate;
  };
  // INTER counts as a prefix, so INTERLUDE1.SND gives 11000, but LAST.SND must match whole:
  // LAST1.SND and LAST.SN give 0.
  const row rows[] = {
      {"INTER01.SND", 11000},
      {"inter01.snd", 11000},
      {"Inter01.SND", 11000},
      {"INTER", 11000},
      {"INTERLUDE1.SND", 11000},
      {"LAST.SND", 33000},
      {"last.snd", 33000},
      {"LaSt.SnD", 33000},
      {"INTE.SND", 0},
      {"INTE", 0},
      {"XINTER.SND", 0},
      {"LAST1.SND", 0},
      {"LAST.SN", 0},
      {"TITLE.SND", 0},
      {"", 0},
      // Bytes beyond ASCII are never folded: 0xC9 is no "I" in any locale.
      {"\xC9NTER.SND", 0},
      {"L\xC1ST.SND", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(voice_rate(r.name), r.rate);
  }
}
