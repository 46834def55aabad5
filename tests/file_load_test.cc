// Loading an input file: mapped or read into the reused buffer, the listed
// size governs; and views of a range of a file.
#include "fileio/file_load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/file_map.h"
#include "tests/test_support.h"

namespace {

// Byte i is the low eight bits of (i * 131 + seed) >> 3: with seed 1 the content starts 0, 16, 32.
// Neighbouring bytes differ, so a read that starts one byte off does not match.
bytes pattern(size_t n, unsigned seed) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + seed) >> 3);
  return b;
}

using loader = std::function<int32_t(const char*, uint64_t, loaded_file*)>;

struct way {
  const char* what;
  loader load;
};

// Both entries must give the same results for the rows below. The lambda passes a null first
// argument to file_load, which brings it to the three-argument signature of file_load_read.
const way k_ways[] = {
    {"file_load",
     [](const char* p, uint64_t n, loaded_file* f) { return file_load(nullptr, p, n, f); }},
    {"file_load_read", file_load_read},
};

TEST(FileLoad, TheListedSizeGoverns) {
  temp_dir d;
  const bytes content = pattern(10000, 1);
  write_bytes(d.file("F.SND"), content);
  const std::string path = d.file("F.SND");
  const std::string missing = d.file("NONE.SND");
  struct row {
    const char* what;
    std::string path;
    uint64_t size;
    int32_t result;
    std::string out;
  };
  // The file holds 10000 bytes. A listed size of 10001 comes back as -601 with nothing printed,
  // while a missing file is reported by the loader itself, so its result is already -1.
  const row rows[] = {
      {"the whole file", path, 10000, 0, ""},
      {"listed shorter: only its bytes", path, 4097, 0, ""},
      {"listed longer: a read failure", path, 10001, -601, ""},
      {"a missing file is reported", missing, 10, -1,
       "Error!  " + sjis("ファイルが見つかりません。> ") + missing + "\n"},
  };
  for (const way& w : k_ways) {
    for (const row& r : rows) {
      SCOPED_TRACE(w.what);
      SCOPED_TRACE(r.what);
      loaded_file f;
      testing::internal::CaptureStdout();
      int32_t res = w.load(r.path.c_str(), r.size, &f);
      std::fflush(stdout);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), r.out);
      ASSERT_EQ(res, r.result);
      if (res == 0) {
        ASSERT_EQ(f.size, r.size);
        EXPECT_EQ(bytes(f.data, f.data + f.size), bytes(content.begin(), content.begin() + r.size));
      }
      // Runs after failed loads too, so file_release has to accept a loaded_file that was never
      // filled.
      file_release(&f);
    }
  }
}

#ifndef _WIN32
TEST(FileLoad, AFileThatBecameAFifoSinceItWasListedIsAReadFailure) {
  // Opening a FIFO to read it would wait for a writer for ever.
  temp_dir d;
  const std::string path = d.file("INTER01.SND");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  loaded_file f;
  EXPECT_EQ(file_load(nullptr, path.c_str(), 100, &f), -601);
  file_release(&f);
}
#endif

TEST(FileLoad, TheReusedBufferHoldsEachFileInTurn) {
  temp_dir d;
  // The sizes go up to 5 MiB, down to 100 bytes and up again to 3 MiB and 7 bytes, so a load meets
  // a buffer that must grow as well as one left larger than needed. The seed changes with i, so
  // bytes left from an earlier file would show.
  const size_t sizes[] = {3000, 5u << 20, 100, (3u << 20) + 7};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(sizes[i]);
    const bytes content = pattern(sizes[i], static_cast<unsigned>(i));
    const std::string path = d.file(std::to_string(i) + ".SND");
    write_bytes(path, content);
    loaded_file f;
    ASSERT_EQ(file_load_read(path.c_str(), sizes[i], &f), 0);
    EXPECT_EQ(bytes(f.data, f.data + f.size), content);
    file_release(&f);
  }
}

TEST(FileMap, ARangeOfAFile) {
  temp_dir d;
  const bytes content = pattern(200000, 7);
  const std::string path = d.file("IMAGE.BIN");
  write_bytes(path, content);
  struct row {
    const char* what;
    uint64_t offset, len;
    int32_t result;
  };
  // With 200000 bytes the last valid offset is 199999. Offset 70001 lies beyond 65536 and is no
  // multiple of 4096, so the view cannot simply start where a mapping may. In the wrapping row, 10
  // + (2^64 - 6) comes to 4 in 64 bits, which a plain test of offset + len against the file size
  // would accept.
  const row rows[] = {
      {"from the start", 0, 1000, 0},
      {"past a page and an allocation boundary", 70001, 5000, 0},
      {"to the very end", 199999, 1, 0},
      {"one byte past the end", 199999, 2, -601},
      {"an offset past the end", 300000, 1, -601},
      {"a length that would wrap", 10, ~uint64_t{0} - 5, -601},
      {"nothing", 500, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    file_view v;
    ASSERT_EQ(file_map(path.c_str(), r.offset, r.len, &v), r.result);
    if (r.result == 0) {
      ASSERT_EQ(v.size, r.len);
      bytes got(v.data, v.data + v.size);
      EXPECT_EQ(got, bytes(content.begin() + static_cast<long>(r.offset),
                           content.begin() + static_cast<long>(r.offset + r.len)));
    }
    file_unmap(&v);
  }
  file_view v;
  // Unlike the loaders, file_map returns the bare code -201 for a missing file.
  EXPECT_EQ(file_map(d.file("NONE").c_str(), 0, 1, &v), -201);
}

}  // namespace
