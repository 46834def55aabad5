// Writes that really fail: the file-size limit of a child process stops the
// write part way, as a full disk would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fileio/wav_out.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs wav_out in a child limited to limit bytes per file; its result code.
int32_t wav_out_limited(const std::string& name, const bytes& data, rlim_t limit) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    int32_t r =
        wav_out(name.c_str(), data.data(), static_cast<uint32_t>(data.size()), 11000, 16, 1);
    std::fflush(stdout);
    _exit(r == 0 ? 0 : r == -602 ? 2 : 3);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (!WIFEXITED(st)) return -9999;
  switch (WEXITSTATUS(st)) {
    case 0:
      return 0;
    case 2:
      return -602;
    default:
      return -9998;
  }
}

TEST(WavOutFault, AShortWriteRemovesTheFileAndFails) {
  temp_dir d;
  struct row {
    const char* what;
    size_t data;
    rlim_t limit;
  };
  const row rows[] = {
      {"stopped inside the header", 1000, 20},
      {"stopped inside buffered data, seen at close", 1000, 500},
      {"stopped inside a large write", 1 << 20, 100000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string name = d.file("V.WAV");
    EXPECT_EQ(wav_out_limited(name, bytes(r.data, 7), r.limit), -602);
    EXPECT_FALSE(fs::exists(name));
  }
  // The limit itself is no fault when the file fits.
  EXPECT_EQ(wav_out_limited(d.file("FITS.WAV"), bytes(100, 7), 144), 0);
  EXPECT_EQ(fs::file_size(d.file("FITS.WAV")), 144u);
}

}  // namespace
