#include "fileio/split_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct pieces {
  int32_t result;
  std::string dir, base, ext;
};

pieces split(const std::string& src) {
  char dir[256] = "untouched", base[64] = "untouched", ext[16] = "untouched";
  int32_t r = split_path(src.c_str(), dir, base, ext);
  return {r, dir, base, ext};
}

TEST(SplitPath, WorkedExamples) {
  struct row {
    const char *src, *dir, *base, *ext;
  };
  const row rows[] = {
      {"D:\\INTER01.SND", "D:\\", "INTER01", "SND"},
      {"LAST.SND", "", "LAST", "SND"},
      {"README", "", "README", ""},
      {"C:\\DATA.V2\\VOICE", "C:\\DATA.V2\\", "VOICE", ""},  // a dot in a folder is no extension
      {".\\FILE", ".\\", "FILE", ""},
      {"C:\\TMP\\A.B.WAV", "C:\\TMP\\", "A.B", "WAV"},
      {"NAME.", "", "NAME", ""},
      {".SND", "", "", "SND"},
      {"C:\\", "C:\\", "", ""},
      {"C:FILE.TXT", "", "C:FILE", "TXT"},
      {"A/B.C", "", "A/B", "C"},  // the slash is no separator
      {"", "", "", ""},
      // 0x5C is a separator even as the second byte of a double-byte character.
      {"\x95\x5C.SND", "\x95\\", "", "SND"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.src);
    pieces p = split(r.src);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.dir, r.dir);
    EXPECT_EQ(p.base, r.base);
    EXPECT_EQ(p.ext, r.ext);
  }
}

TEST(SplitPath, LimitsApplyToRequestedPiecesOnly) {
  const std::string ext15 = "N." + std::string(15, 'E'), ext16 = "N." + std::string(16, 'E');
  const std::string base63 = std::string(63, 'B') + ".X", base64 = std::string(64, 'B') + ".X";
  EXPECT_EQ(split(std::string(255, 'A')).result, -102);  // whole as base name: too long
  EXPECT_EQ(split_path(std::string(255, 'A').c_str(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(split_path(std::string(256, 'A').c_str(), nullptr, nullptr, nullptr), -101);
  EXPECT_EQ(split(ext15).result, 0);
  EXPECT_EQ(split(ext16).result, -103);
  EXPECT_EQ(split(base63).result, 0);

  char base[64];
  EXPECT_EQ(split_path(ext16.c_str(), nullptr, base, nullptr), 0);  // extension dropped
  EXPECT_STREQ(base, "N");

  // A base name too long: the extension has been written, the others not.
  char dir[256] = "untouched", ext[16] = "untouched";
  std::strcpy(base, "untouched");
  EXPECT_EQ(split_path(base64.c_str(), dir, base, ext), -102);
  EXPECT_STREQ(ext, "X");
  EXPECT_STREQ(base, "untouched");
  EXPECT_STREQ(dir, "untouched");

  // Both too long: the extension is tested first and nothing is written.
  pieces p = split(std::string(64, 'B') + "." + std::string(16, 'E'));
  EXPECT_EQ(p.result, -103);
  EXPECT_EQ(p.ext, "untouched");
  EXPECT_EQ(p.base, "untouched");
  EXPECT_EQ(split_path(nullptr, dir, base, ext), -501);
}

TEST(SplitPath, BaseNameInPlaceAsTheExtractionUsesIt) {
  for (auto [in, out] :
       {std::pair{"INTER01.SND", "INTER01"}, {"LAST.SND", "LAST"}, {"NODOT", "NODOT"}}) {
    char name[260];
    std::strcpy(name, in);
    EXPECT_EQ(split_path(name, nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, out);
  }
}

}  // namespace
