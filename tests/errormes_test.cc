#include "messages/errormes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "tests/test_support.h"

namespace {

struct said {
  int32_t result;
  std::string out;
};

said call(int32_t code, const char* name) {
  testing::internal::CaptureStdout();
  int32_t r = errormes(code, name);
  std::fflush(stdout);
  return {r, testing::internal::GetCapturedStdout()};
}

const std::string E = "Error!  ";

TEST(Errormes, EveryCodeRangeAndMessage) {
  struct row {
    int32_t code;
    const char* name;
    int32_t result;
    std::string out;
  };
  const row rows[] = {
      // Passed through, nothing printed.
      {0, nullptr, 0, ""},
      {-1, "dec_vos", -1, ""},
      {7, nullptr, 7, ""},
      {INT32_MAX, nullptr, INT32_MAX, ""},
      // Messages that name nothing; a name given is not shown.
      {-101, nullptr, -1, E + sjis("パスが長すぎます。\n")},
      {-102, "dec_vos", -1, E + sjis("ファイル名が長すぎます。\n")},
      {-103, nullptr, -1, E + sjis("拡張子が長すぎます。\n")},
      {-104, nullptr, -1, E + sjis("ファイルが存在しません。\n")},
      {-105, "ignored", -1, E + sjis("ドライブが無効です。\n")},
      // Codes of the nameless range without a message: the prefix alone.
      {-2, nullptr, -1, E},
      {-100, "x", -1, E},
      {-106, nullptr, -1, E},
      {-199, nullptr, -1, E},
      // Messages that name a file or an operation.
      {-201, "D:\\INTER01.SND", -1, E + sjis("ファイルが見つかりません。> ") + "D:\\INTER01.SND\n"},
      {-202, "LAST.SND", -1, E + sjis("このファイルは非対応です。> ") + "LAST.SND\n"},
      {-501, "x_endian", -1, E + sjis("不正な引数が入力されました。") + "in x_endian\n"},
      {-503, "dec_vos", -1, E + sjis("メモリが確保できません。") + "in dec_vos\n"},
      {-601, "fread_chk", -1, E + sjis("ファイルの読み込みに失敗しました。") + "in fread_chk\n"},
      {-602, "wav_out", -1, E + sjis("ファイルの書き込みに失敗しました。") + "in wav_out\n"},
      // Named codes without a message.
      {-200, "op", -1, E + "in op\n"},
      {INT32_MIN, "op", -1, E + "in op\n"},
      // The name is text, never a format.
      {-200, "%s%n%d", -1, E + "in %s%n%d\n"},
      // A named code without a name is a misuse, reported as such.
      {-201, nullptr, -1, E + E + sjis("不正な引数が入力されました。") + "in errormes\n"},
      {-700, nullptr, -1, E + E + sjis("不正な引数が入力されました。") + "in errormes\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    said s = call(r.code, r.name);
    EXPECT_EQ(s.result, r.result);
    EXPECT_EQ(s.out, r.out);
  }
}

}  // namespace
