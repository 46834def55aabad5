/*
 * Reads ranges of one small file through fread_chk and checks both the result and the bytes that
 * reach the buffer. A strict read gives 0 or -601, a lenient one the number of bytes it got.
 * Refused arguments give -501 in silence, but a file that does not open is printed and gives -1,
 * so those tests capture standard output.
 */
#include "fileio/fread_chk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/test_support.h"

namespace {

struct fixture {
  temp_dir dir;
  // Initialised from dir, which therefore has to be declared first.
  std::string path = dir.file("f.bin");
  fixture() { write_bytes(path, {'a', '\r', '\n', 0x1A, 'b', '\n', 0, 'c'}); }
};

TEST(FreadChk, StrictAndLenientReads) {
  fixture f;
  struct row {
    const char* what;
    uint8_t lenient;
    uint32_t size;
    int32_t offset;
    int32_t result;
    std::string got;  // the start of the buffer afterwards
  };
  // The buffer starts as all x, so bytes a read did not touch stay visible. At offset 5 three of
  // the eight bytes remain: asked for six, the strict read fails with -601 and the lenient one
  // returns 3, yet both leave those three in the buffer. Texts with a zero byte need an explicit
  // length, or they would end there.
  const row rows[] = {
      {"whole file, CR LF and 0x1A as they are", 0, 8, 0, 0,
       std::string("a\r\n\x1A"
                   "b\n\0c",
                   8)},
      {"less than the file", 0, 3, 2, 0,
       "\n\x1A"
       "b"},
      {"nothing asked", 0, 0, 0, 0, "xxxxxxxx"},
      {"past the end, strict", 0, 6, 5, -601, std::string("\n\0c", 3) + "xxx"},
      {"past the end, lenient", 1, 6, 5, 3, std::string("\n\0c", 3) + "xxx"},
      {"at the end, strict", 0, 1, 8, -601, "xxxxxxxx"},
      {"beyond the end, lenient", 7, 4, 100, 0, "xxxxxxxx"},
      {"negative offset reads from the start", 0, 2, -5, 0, "a\r"},
      {"whole file, lenient", 1, 8, 0, 8,
       std::string("a\r\n\x1A"
                   "b\n\0c",
                   8)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string buf(16, 'x');
    EXPECT_EQ(fread_chk(f.path.c_str(), reinterpret_cast<uint8_t*>(buf.data()), r.lenient, r.size,
                        r.offset),
              r.result);
    EXPECT_EQ(buf.substr(0, r.got.size()), r.got);
  }
}

TEST(FreadChk, RefusedArgumentsOpenNothing) {
  fixture f;
  uint8_t buf[4];
  testing::internal::CaptureStdout();
  EXPECT_EQ(fread_chk(nullptr, buf, 0, 1, 0), -501);
  EXPECT_EQ(fread_chk(f.path.c_str(), nullptr, 0, 1, 0), -501);
  // The size test comes first: no file is opened, so a missing one says nothing.
  EXPECT_EQ(fread_chk("/nonexistent", buf, 0, 2147483648u, 0), -501);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // 2^31 - 1 passes the test: the missing file is then what is reported.
  testing::internal::CaptureStdout();
  // The four-byte buffer is enough despite the huge size, because the open fails before anything
  // is read.
  EXPECT_EQ(fread_chk("/nonexistent", buf, 0, 2147483647u, 0), -1);
  std::fflush(stdout);
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

TEST(FreadChk, AFileThatDoesNotOpenIsReportedWithItsPath) {
  temp_dir d;
  std::string missing = d.file("NOPE.SND");
  uint8_t buf[1];
  // Size 0 is included because a read of nothing still opens the file and reports a missing one.
  for (uint32_t size : {0u, 1u}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(fread_chk(missing.c_str(), buf, 0, size, 0), -1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error!  " + sjis("ファイルが見つかりません。> ") + missing + "\n");
  }
}

}  // namespace
