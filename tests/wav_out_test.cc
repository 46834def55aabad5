/*
 * Exercises wav_out through its three visible effects: the result code, the text it prints and the
 * bytes it leaves on disk. The write helper gathers all three from one call, and most tests
 * compare them with headers worked out by hand or rebuilt from the arguments. Refused arguments
 * give -501 and failures to create the file give -602, so the two kinds are tested apart. Each
 * test works in its own temp_dir.
 */
#include "fileio/wav_out.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fileio/wav_commit.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Reads hex pairs until sscanf finds no more. %n stores how many characters were consumed, which
// moves s on, and it is not counted in the return value, so one converted pair gives 1.
bytes hex(const char* s) {
  bytes b;
  unsigned v;
  int n;
  while (std::sscanf(s, "%2x%n", &v, &n) == 1) {
    b.push_back(static_cast<uint8_t>(v));
    s += n;
    while (*s == ' ') ++s;
  }
  return b;
}

struct written {
  int32_t result;
  std::string out;
  bytes file;
};

written write(const std::string& name, const bytes& data, uint32_t count, int32_t rate,
              uint16_t bits, uint16_t channels) {
  testing::internal::CaptureStdout();
  int32_t r = wav_out(name.c_str(), data.data(), count, rate, bits, channels);
  // Pushes stdio's buffered text into the capture before it is read back.
  std::fflush(stdout);
  return {r, testing::internal::GetCapturedStdout(), read_bytes(name)};
}

TEST(WavOut, PinnedHeadersOfTheWorkedExamples) {
  temp_dir d;
  bytes data(1001);
  // The values count up and wrap after 255, so a payload shifted by a byte would not compare
  // equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  written w = write(d.file("A.WAV"), data, 1001, 11000, 16, 1);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, "done > " + d.file("A.WAV") + "\n");
  ASSERT_EQ(w.file.size(), 44u + 1000u);  // the odd last byte is left out, no pad
  // Sizes are little-endian: 0C 04 is 1036, the 1000 data bytes plus 36, and F0 55 is 22000, 11000
  // samples of 2 bytes.
  EXPECT_EQ(bytes(w.file.begin(), w.file.begin() + 44),
            hex("52 49 46 46 0C 04 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 F8 2A 00 "
                "00 F0 55 00 00 02 00 10 00 64 61 74 61 E8 03 00 00"));
  EXPECT_EQ(bytes(w.file.begin() + 44, w.file.end()), bytes(data.begin(), data.begin() + 1000));

  w = write(d.file("B.WAV"), data, 1001, 33000, 16, 1);
  // Rate and bytes per second: 0x80E8 is 33000, too large for a signed 16-bit value, and 0x101D0
  // is 66000.
  EXPECT_EQ(bytes(w.file.begin() + 24, w.file.begin() + 32), hex("E8 80 00 00 D0 01 01 00"));
}

TEST(WavOut, LengthsAndFormats) {
  temp_dir d;
  const bytes data = {0x0A, 0x0D, 3, 4, 5, 6, 7};
  struct row {
    const char* what;
    uint32_t count;
    uint16_t bits, channels;
    uint32_t data_len;
    uint16_t block_align;
  };
  // 16-bit data is cut to whole samples, not whole frames: 6 stereo bytes stay 6 although a frame
  // takes 4.
  const row rows[] = {
      {"one byte of 16-bit data: header alone", 1, 16, 1, 0, 2},
      {"8-bit, odd count: every byte", 7, 8, 1, 7, 1},
      {"8-bit stereo", 7, 8, 2, 7, 2},
      {"16-bit stereo, a frame and a half", 6, 16, 2, 6, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    wav_new_run();  // each row replaces the last row's file, as a run of its own
    written w = write(d.file("X.WAV"), data, r.count, 8000, r.bits, r.channels);
    EXPECT_EQ(w.result, 0);
    // Must stop the test on a mismatch, since the reads below index into the header.
    ASSERT_EQ(w.file.size(), 44 + r.data_len);
    // Builds a little-endian value from its highest byte down: E8 03 gives 0x03E8, 1000.
    auto le = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | w.file[at + i];
      return v;
    };
    EXPECT_EQ(le(4, 4), r.data_len + 36);
    EXPECT_EQ(le(22, 2), r.channels);
    EXPECT_EQ(le(28, 4), r.block_align * 8000u);
    EXPECT_EQ(le(32, 2), r.block_align);
    EXPECT_EQ(le(34, 2), r.bits);
    EXPECT_EQ(le(40, 4), r.data_len);
    EXPECT_EQ(bytes(w.file.begin() + 44, w.file.end()),
              bytes(data.begin(), data.begin() + r.data_len));  // 0A and 0D as they are
  }
}

TEST(WavOut, ReplacesALongerFile) {
  temp_dir d;
  write_bytes(d.file("X.WAV"), bytes(5000, 1));
  written w = write(d.file("X.WAV"), {1, 2, 3, 4}, 4, 11000, 16, 1);
  EXPECT_EQ(w.file.size(), 48u);
}

TEST(WavOut, RefusedArgumentsCreateNothing) {
  temp_dir d;
  const bytes data = {1, 2};
  const std::string name = d.file("X.WAV");
  struct row {
    const char* what;
    const char* name;
    const uint8_t* data;
    uint32_t count;
    int32_t rate;
    uint16_t bits, channels;
  };
  // Each row spoils one argument and keeps the others valid, so a refusal can only come from that
  // one.
  const row rows[] = {
      {"bits 0", name.c_str(), data.data(), 2, 11000, 0, 1},
      {"bits 4", name.c_str(), data.data(), 2, 11000, 4, 1},
      {"bits 12", name.c_str(), data.data(), 2, 11000, 12, 1},
      {"bits 24", name.c_str(), data.data(), 2, 11000, 24, 1},
      {"channels 0", name.c_str(), data.data(), 2, 11000, 16, 0},
      {"rate 0", name.c_str(), data.data(), 2, 0, 16, 1},
      {"count 0", name.c_str(), data.data(), 0, 11000, 16, 1},
      {"no name", nullptr, data.data(), 2, 11000, 16, 1},
      {"no data", name.c_str(), nullptr, 2, 11000, 16, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wav_out(r.name, r.data, r.count, r.rate, r.bits, r.channels), -501);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(name));
  }
}

TEST(WavOut, AFileThatCannotBeCreatedIsAWriteFailure) {
  temp_dir d;
  fs::create_directory(d.file("TAKEN.WAV"));
  // These arguments pass the checks that give -501; the first name already belongs to a folder,
  // the second lies in a folder that was not made.
  for (std::string name : {d.file("TAKEN.WAV"), d.file("no/such/dir.WAV"), std::string()}) {
    written w = write(name, {1, 2}, 2, 11000, 16, 1);
    EXPECT_EQ(w.result, -602);
    EXPECT_EQ(w.out, "");
  }
}

}  // namespace
