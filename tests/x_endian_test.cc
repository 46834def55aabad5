/*
 * Checks x_endian, which reverses the bytes inside each of count elements of width bytes, against
 * a fixed table, a plain pairwise swap and a list of refused calls. Success returns 0 and refusal
 * -501, so the tests look at the return value as well as at the bytes.
 */
#include "voice/x_endian.h"

#include <gtest/gtest.h>

#include "tools/snd_writer.h"

namespace {

TEST(XEndian, ReversesEachElement) {
  struct row {
    const char* what;
    bytes in;
    uint32_t count;
    uint8_t width;
    bytes out;
  };
  const row rows[] = {
      {"width 2", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 3, 2, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},
      {"sample values 0000 00FF 8000 FFFF",
       {0x00, 0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0xFF},
       4,
       2,
       {0x00, 0x00, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF}},
      {"width 4", {0x12, 0x34, 0x56, 0x78}, 1, 4, {0x78, 0x56, 0x34, 0x12}},
      {"width 6",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       2,
       6,
       {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7}},
      {"only count elements", {1, 2, 3, 4}, 1, 2, {2, 1, 3, 4}},
      {"width 0 moves nothing", {1, 2, 3}, 3, 0, {1, 2, 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes in_place = r.in;
    EXPECT_EQ(x_endian(in_place.data(), in_place.data(), r.count, r.width), 0);
    EXPECT_EQ(in_place, r.out);
    // No expected row contains 0xEE, so an element left unwritten in dst fails the comparison
    // below.
    bytes dst(r.in.size(), 0xEE), src = r.in;
    EXPECT_EQ(x_endian(src.data(), dst.data(), r.count, r.width), 0);
    EXPECT_EQ(src, r.in);  // a separate source is left as it was
    // Covers just the bytes the call has to write: 1 * 2 = 2 in the row with spare bytes, none at
    // width 0.
    for (size_t i = 0; i < uint64_t{r.count} * r.width; ++i) EXPECT_EQ(dst[i], r.out[i]);
  }
}

TEST(XEndian, LongRunsMatchTheBytewiseSwap) {
  // Every length around the 8-byte steps of the fast path.
  for (uint32_t count = 1; count <= 40; ++count) {
    // 2 to 80 bytes, so 0, 1, 2 and 3 elements are each left over after the 8-byte steps.
    bytes b(2 * count);
    // Steps of 7 modulo 256 give up to 80 distinct bytes, so a missed or misplaced swap shows.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    bytes want = b;
    for (size_t i = 0; i < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    ASSERT_EQ(x_endian(b.data(), b.data(), count, 2), 0);
    EXPECT_EQ(b, want) << count;
  }
}

// Zero elements, odd widths and null pointers are refused, while width 0 in the table above
// succeeds. A width of 255 reaches past the 4 bytes of b, so it must be refused before the data is
// touched.
TEST(XEndian, RefusedArgumentsTouchNothing) {
  bytes b = {1, 2, 3, 4};
  const bytes same = b;
  EXPECT_EQ(x_endian(b.data(), b.data(), 0, 2), -501);
  EXPECT_EQ(x_endian(b.data(), b.data(), 2, 1), -501);
  EXPECT_EQ(x_endian(b.data(), b.data(), 1, 3), -501);
  EXPECT_EQ(x_endian(b.data(), b.data(), 1, 255), -501);
  EXPECT_EQ(x_endian(nullptr, b.data(), 1, 2), -501);
  EXPECT_EQ(x_endian(b.data(), nullptr, 1, 2), -501);
  EXPECT_EQ(b, same);
}

}  // namespace
