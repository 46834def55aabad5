// Committing a WAV whole, in process, on every host: links under the final
// name, taken temporary names, an earlier file that may not be replaced, and
// the run's own WAVs, which are never replaced.
#include "fileio/wav_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "fileio/wav_out.h"
#include "platform/new_file.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every test of this program is a run of its own: the WAVs an earlier test in
// the same process wrote are gone with their folders, and a file made now may
// get the number one of them had.
struct new_run_per_test : testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { wav_new_run(); }
};
const bool g_new_run_per_test = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new new_run_per_test);
  return true;
}();

const bytes k_data = {1, 2, 3, 4, 5, 6};

bytes wav_of(const bytes& data, int32_t rate) {
  std::vector<int16_t> s;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    s.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
  }
  return expected_wav(s, rate);
}

int32_t quiet_wav_out(const std::string& name, const bytes& data) {
  testing::internal::CaptureStdout();
  int32_t r = wav_out(name.c_str(), data.data(), static_cast<uint32_t>(data.size()), 11000, 16, 1);
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  return r;
}

TEST(WavCommit, ALinkUnderTheFinalNameIsReplacedNotWrittenThrough) {
  temp_dir d, elsewhere;
  const std::string notes = elsewhere.file("notes.txt");
  write_bytes(notes, {'k', 'e', 'e', 'p'});
  if (!make_symlink(notes, d.file("A.WAV"))) GTEST_SKIP() << "no symbolic links here";
  std::vector<const char*> names = {"A.WAV"};
  // A link to nothing, where the host makes one (Wine does not).
  if (make_symlink(elsewhere.file("never"), d.file("B.WAV"))) names.push_back("B.WAV");
  for (const char* name : names) EXPECT_EQ(quiet_wav_out(d.file(name), k_data), 0);
  EXPECT_EQ(read_bytes(notes), bytes({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(elsewhere.file("never")));
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::is_symlink(d.file(name)));
    EXPECT_EQ(read_bytes(d.file(name)), wav_of(k_data, 11000));
  }
  EXPECT_EQ(list_dir(d.path), names.size() == 2 ? "A.WAV B.WAV" : "A.WAV");
}

TEST(WavCommit, TakenTemporaryNamesArePassedBy) {
  temp_dir d, elsewhere;
  // An earlier file, so that the WAV is written under a temporary name.
  write_bytes(d.file("X.WAV"), {'e'});
  // The names this process tries first, planted as a hard kill would leave
  // them (and as links, where the host has them).
  std::vector<std::string> planted;
  for (int n = 0; n < 4; ++n) {
    planted.push_back(".X.WAV." + std::to_string(new_file_process_id()) + "-" + std::to_string(n) +
                      ".tmp");
    write_bytes(d.file(planted.back()), {'o', 'l', 'd'});
  }
  std::error_code ec;
  for (int n = 4; n < 8 && !ec; ++n) {
    planted.push_back(".X.WAV." + std::to_string(new_file_process_id()) + "-" + std::to_string(n) +
                      ".tmp");
    fs::create_symlink(elsewhere.file("target"), d.file(planted.back()), ec);
    if (ec) planted.pop_back();
  }
  EXPECT_EQ(quiet_wav_out(d.file("X.WAV"), k_data), 0);
  EXPECT_EQ(read_bytes(d.file("X.WAV")), wav_of(k_data, 11000));
  EXPECT_FALSE(fs::exists(elsewhere.file("target")));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(read_bytes(d.file(planted[i])), bytes({'o', 'l', 'd'}));
  planted.push_back("X.WAV");
  std::sort(planted.begin(), planted.end());
  std::string want;
  for (const auto& n : planted) want += (want.empty() ? "" : " ") + n;
  EXPECT_EQ(list_dir(d.path), want);
}

TEST(WavCommit, AnEarlierFileThatMayNotBeReplacedStays) {
  temp_dir d;
  const std::string name = d.file("R.WAV");
  write_bytes(name, {'o', 'l', 'd'});
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (!read_only_is_enforced()) GTEST_SKIP() << "read-only files are writable here (root)";
  testing::internal::CaptureStdout();
  EXPECT_EQ(wav_out(name.c_str(), k_data.data(), 6, 11000, 16, 1), -602);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(read_bytes(name), bytes({'o', 'l', 'd'}));
  EXPECT_EQ(list_dir(d.path), "R.WAV");
}

TEST(WavCommit, PiecesMakeOneFileAndAGivenUpWavLeavesNothing) {
  temp_dir d;
  const std::string name = d.file("P.WAV");
  write_bytes(name, {'o', 'l', 'd'});
  testing::internal::CaptureStdout();
  // Given up part way: the earlier file stays.
  ASSERT_EQ(wav_begin(name.c_str(), 6, 11000, 16, 1), 0);
  ASSERT_EQ(wav_put(k_data.data(), 2), 0);
  wav_abandon();
  EXPECT_EQ(read_bytes(name), bytes({'o', 'l', 'd'}));
  EXPECT_EQ(list_dir(d.path), "P.WAV");
  // Fewer bytes than announced are no WAV either.
  ASSERT_EQ(wav_begin(name.c_str(), 6, 11000, 16, 1), 0);
  ASSERT_EQ(wav_put(k_data.data(), 4), 0);
  EXPECT_EQ(wav_finish(), -602);
  // Nor more.
  ASSERT_EQ(wav_begin(name.c_str(), 6, 11000, 16, 1), 0);
  EXPECT_EQ(wav_put(k_data.data(), 6), 0);
  EXPECT_EQ(wav_put(k_data.data(), 2), -602);
  EXPECT_EQ(wav_finish(), -602);
  EXPECT_EQ(read_bytes(name), bytes({'o', 'l', 'd'}));
  EXPECT_EQ(list_dir(d.path), "P.WAV");
  // Three pieces, then the commit.
  ASSERT_EQ(wav_begin(name.c_str(), 6, 11000, 16, 1), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(wav_put(k_data.data() + 2 * i, 2), 0);
  EXPECT_EQ(wav_finish(), 0);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "done > " + name + "\n");
  EXPECT_EQ(read_bytes(name), wav_of(k_data, 11000));
  EXPECT_EQ(list_dir(d.path), "P.WAV");
}

// Another name of one file is what a folder that ignores case makes of a
// name in other case; a hard link gives one on any file system.
bool make_hard_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_hard_link(target, link, ec);
  return !ec;
}

TEST(WavCommit, AWavThisRunWroteIsNeverReplacedAFileFromBeforeIs) {
  temp_dir d, other;
  const bytes first = {1, 2, 3, 4}, second = {9, 8, 7, 6};
  write_bytes(d.file("OLD.WAV"), {'o', 'l', 'd'});
  ASSERT_EQ(quiet_wav_out(d.file("A.WAV"), first), 0);
  EXPECT_EQ(quiet_wav_out(d.file("OLD.WAV"), first), 0);  // from before the run: replaced
  std::vector<std::string> names = {"A.WAV", "OLD.WAV"};
  if (make_hard_link(d.file("A.WAV"), other.file("SAME.WAV"))) names.push_back("SAME.WAV");
  // A link to one of them is a file of its own: replaced, never written
  // through. (Wine shows a link of the host as what it leads to.)
  std::error_code ec;
  const bool link = make_symlink(d.file("A.WAV"), other.file("LINK.WAV")) &&
                    fs::is_symlink(fs::symlink_status(other.file("LINK.WAV"), ec));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = name == "SAME.WAV" ? other.file(name) : d.file(name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(wav_out(path.c_str(), second.data(), 4, 11000, 16, 1), -602);
    // In pieces too: refused before anything is made.
    EXPECT_EQ(wav_begin(path.c_str(), 4, 11000, 16, 1), -602);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path + " is not written"),
              std::string::npos);
    EXPECT_EQ(read_bytes(path), wav_of(first, 11000));
  }
  EXPECT_EQ(list_dir(d.path), "A.WAV OLD.WAV");
  if (link) {
    EXPECT_EQ(quiet_wav_out(other.file("LINK.WAV"), second), 0);
    EXPECT_FALSE(fs::is_symlink(other.file("LINK.WAV")));
    EXPECT_EQ(read_bytes(d.file("A.WAV")), wav_of(first, 11000));
  }
  // A new run may replace what the last one wrote.
  wav_new_run();
  EXPECT_EQ(quiet_wav_out(d.file("A.WAV"), second), 0);
  EXPECT_EQ(read_bytes(d.file("A.WAV")), wav_of(second, 11000));
}

TEST(WavCommit, EveryWavOfALongRunIsKnownAsItsOwn) {
  // More WAVs than are kept unsorted, so that the merged ones are looked up
  // too, in whatever order the file system numbers them.
  temp_dir d;
  const int n = 300;
  auto name = [&](int i) {
    char leaf[16];
    std::snprintf(leaf, sizeof leaf, "W%d.WAV", i);
    return d.file(leaf);
  };
  for (int i = 0; i < n; ++i) ASSERT_EQ(quiet_wav_out(name(i), k_data), 0);
  write_bytes(d.file("LATER.WAV"), {'x'});
  testing::internal::CaptureStderr();
  for (int i = n - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(quiet_wav_out(name(i), k_data), -602);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet_wav_out(d.file("LATER.WAV"), k_data), 0);
}

}  // namespace
