// A signal at one exact point of making a WAV, raised by a preloaded shim:
// right after a temporary is created, and right after a file is linked
// under its name. Each point is where a signal handled a moment too early
// or too late would leave a temporary behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/test_support.h"

namespace {

TEST(SignalPoint, NoTemporaryIsLeftAtAnyPoint) {
  const std::vector<int16_t> one = tone(300, 1), two = tone(200, 2);
  const bytes earlier = {'o', 'l', 'd'};
  struct row {
    const char* what;
    std::string after;  // VV_SIGNAL_AFTER
    int sig;
    bool replacing;     // earlier WAVs in the folder: written under a temporary
    std::string left;   // the files that stay
    bool first_is_new;  // INTER01_01.WAV holds the new clip (else the earlier file)
  };
  const row rows[] = {
      {"a SIGBUS right after a temporary is created", "create", SIGBUS, true,
       "INTER01_01.WAV INTER01_02.WAV", false},
      {"a Ctrl-C right after a temporary is created", "create", SIGINT, true,
       "INTER01_01.WAV INTER01_02.WAV", false},
      {"a Ctrl-C right after a new WAV is linked under its name", "link", SIGINT, false,
       "INTER01_01.WAV", true},
      {"a hang-up right after a new WAV is linked under its name", "link", SIGHUP, false,
       "INTER01_01.WAV", true},
      {"a Ctrl-C right after a new WAV is linked under a temporary name", "link-temporary", SIGINT,
       false, "INTER01_01.WAV", false},
  };
  temp_dir disc;
  ASSERT_TRUE(write_bytes(disc.file("INTER01.SND"), snd_file({one, two})));
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir out;
    if (r.replacing) {
      ASSERT_TRUE(write_bytes(out.file("INTER01_01.WAV"), earlier));
      ASSERT_TRUE(write_bytes(out.file("INTER01_02.WAV"), earlier));
    }
    run_options o = with_shim(disc.path, out.path, VV_SIGNAL_SHIM);
    o.env["VV_SIGNAL_AFTER"] = r.after + ":" + std::to_string(r.sig);
    // The sanitizer's own report would take the SIGBUS in the program's stead.
    o.env["ASAN_OPTIONS"] += ":handle_sigbus=0";
    run_result res = run_program(o);
    EXPECT_EQ(res.status, 128 + r.sig);
    EXPECT_EQ(list_dir(out.path), r.left);
    // Where the name was taken meanwhile, the file that took it stays.
    const bytes before = r.replacing ? earlier : bytes{};
    EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")),
              r.first_is_new ? expected_wav(one, 11000) : before);
    if (r.replacing) {
      EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), earlier);
    }
  }
}

}  // namespace
