// A mapped input file cut short under the program, deterministically: the file
// is truncated after it was loaded and before the walk reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "disc/disc_image.h"
#include "drive/drive_search.h"
#include "fileio/file_load.h"
#include "platform/new_file.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"
#include "tools/raw_sectors.h"
#include "voice/voice_bank.h"

namespace fs = std::filesystem;

namespace {

const std::string k_read_failed =
    "Error!  " + sjis("ファイルの読み込みに失敗しました。") + "in fread_chk\n";

std::vector<int16_t> ramp(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 7);
  return s;
}

struct outcome {
  int32_t result;
  std::string out;
};

// Loads path, cuts it to keep bytes, then runs the walk on what was loaded.
outcome extract_after_cut(const std::string& path, size_t keep, const std::string& base) {
  loaded_file f;
  const uint64_t size = fs::file_size(path);
  if (file_load(nullptr, path.c_str(), size, &f) != 0) return {-9999, ""};
  if (f.view.base == nullptr) return {-9998, ""};  // not mapped: nothing to test
  if (truncate(path.c_str(), static_cast<off_t>(keep)) != 0) return {-9997, ""};
  testing::internal::CaptureStdout();
  int32_t r = vos_extract(f.data, static_cast<uint32_t>(f.size), base.c_str(), "P", 11000);
  std::fflush(stdout);
  outcome o{r, testing::internal::GetCapturedStdout()};
  file_release(&f);
  return o;
}

TEST(ShrinkingFile, TheFileFailsWithTheReadMessageAndTheRunGoesOn) {
  temp_dir disc, out;
  const std::vector<int16_t> small = ramp(100), large = ramp(1 << 20);
  snd_layout late;
  late.record_at = 1 << 20;
  // 10,110 bytes: the second voice's samples end inside the third page.
  const bytes ten = snd_file({small, ramp(4884)});
  ASSERT_EQ(ten.size(), 10110u);
  const bytes late_one = snd_file({small}, late);  // the record in the last page
  const std::string first_done = "done > " + out.file("T_01.WAV") + "\n";
  struct row {
    const char* what;
    bytes file;
    size_t keep;
    std::string done;  // the lines before the message
    std::string left;  // the WAV files that stay
  };
  // A cut inside the last mapped page raises no fault: its lost bytes read as
  // zeros, and only the file's size tells.
  const row rows[] = {
      {"cut inside the second voice", snd_file({small, large, small}), 1 << 16, first_done,
       "T_01.WAV"},
      {"cut before the record is found", snd_file({small}, late), 1 << 16, "", ""},
      {"cut to nothing", snd_file({small, large}), 0, "", ""},
      {"one byte of the last page cut", ten, 10109, first_done, "T_01.WAV"},
      {"cut inside the last page", ten, 9000, first_done, "T_01.WAV"},
      {"the last page cut whole", ten, 8192, first_done, "T_01.WAV"},
      {"cut inside the page before", ten, 8000, first_done, "T_01.WAV"},
      {"cut inside the last page, in the samples", late_one, late.record_at + 120u, "", ""},
      {"cut inside the last page, in the voice table", late_one, late.record_at + 76u, "", ""},
      {"cut inside the last page, in the signatures", late_one, late.record_at + 40u, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = disc.file("INTER01.SND");
    write_bytes(path, r.file);
    outcome o = extract_after_cut(path, r.keep, out.file("T"));
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.out, r.done + k_read_failed);
    // The WAV being written is not left behind, nor its temporary.
    EXPECT_EQ(list_dir(out.path), r.left);
    for (const auto& e : fs::directory_iterator(out.path)) fs::remove(e.path());
  }

  // The next file loads and extracts as if nothing had happened.
  const std::string next = disc.file("INTER02.SND");
  write_bytes(next, snd_file({small}));
  loaded_file f;
  ASSERT_EQ(file_load(nullptr, next.c_str(), fs::file_size(next), &f), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vos_extract(f.data, static_cast<uint32_t>(f.size), out.file("U").c_str(), "P", 11000),
            0);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "done > " + out.file("U_01.WAV") + "\n");
  file_release(&f);
  EXPECT_EQ(read_bytes(out.file("U_01.WAV")), expected_wav(small, 11000));
}

// An entry of a cooked image is mapped where its bytes lie in the image, not
// at the file's start: a cut inside the entry's last page shows only in the
// image's size against the entry's end there.
TEST(ShrinkingFile, AnImageEntryCutInsideItsLastPageFailsAsARead) {
  iso_file a;
  a.name = "INTER01.SND";
  a.data = snd_file({ramp(100), ramp(4884)});  // 10,110 bytes
  const bytes image = iso_image({a}, false).image;
  for (uint64_t lost : {uint64_t{1}, uint64_t{900}}) {
    SCOPED_TRACE(lost);
    temp_dir disc, out;
    const std::string iso = disc.file("v.iso");
    ASSERT_TRUE(write_bytes(iso, image));
    ASSERT_EQ(setenv("VELMORA_DRIVE_D", iso.c_str(), 1), 0);
    drv_search* search = nullptr;
    drv_entry entry;
    ASSERT_EQ(drv_find_first("D:\\*.SND", &search, &entry), 0);
    unsetenv("VELMORA_DRIVE_D");
    const char* data_file;
    uint64_t offset;
    ASSERT_TRUE(drv_entry_span(search, &data_file, &offset));
    ASSERT_GT(offset, 0u);
    loaded_file f;
    ASSERT_EQ(file_load(search, iso.c_str(), entry.size, &f), 0);
    if (f.view.base == nullptr) GTEST_SKIP() << "image entries are not mapped here";
    ASSERT_EQ(truncate(iso.c_str(), static_cast<off_t>(offset + entry.size - lost)), 0);
    testing::internal::CaptureStdout();
    int32_t r =
        vos_extract(f.data, static_cast<uint32_t>(f.size), out.file("T").c_str(), "P", 11000);
    std::fflush(stdout);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "done > " + out.file("T_01.WAV") + "\n" + k_read_failed);
    file_release(&f);
    drv_find_close(search);
  }
}

// A raw image is read through pread: one that shrinks after it was opened
// gives a read of no bytes at its new end, which fails the entry at once.
TEST(ShrinkingFile, ARawImageCutWhileOpenFailsItsEntry) {
  iso_file a;
  a.name = "INTER01.SND";
  a.data = snd_file({ramp(1 << 16)});
  iso_layout l = iso_image({a}, false);
  temp_dir disc;
  const std::string bin = disc.file("v.bin");
  ASSERT_TRUE(write_bytes(bin, raw_from_cooked(l.image, 1)));
  disc_image* d = nullptr;
  ASSERT_EQ(disc_open(bin.c_str(), &d), 0);
  ASSERT_EQ(disc_count(d), 1u);
  ASSERT_EQ(truncate(bin.c_str(), static_cast<off_t>((l.data_lba[0] + 10) * 2352)), 0);
  std::vector<uint8_t> out(disc_entry_size(d, 0));
  EXPECT_EQ(disc_load(d, 0, out.data(), out.size()), -601);
  disc_close(d);
}

void read_first_byte(void* at) { (void)*static_cast<const volatile uint8_t*>(at); }
void send_sigbus(void* /*at*/) { raise(SIGBUS); }

// In a child: a view of ours mapped and a temporary armed, then a guarded
// work that meets a SIGBUS of another kind: a page of a mapping made behind
// the guard's back, its file cut to nothing, or a SIGBUS sent. Exits 3 when
// the guard took it for a shrunk file of ours.
void sigbus_in_guard(const temp_dir& d, void (*work)(void*)) {
  loaded_file ours;
  const std::string path = d.file("INTER01.SND");
  if (file_load(nullptr, path.c_str(), fs::file_size(path), &ours) != 0) std::exit(5);
  bool exists = false;
  new_file_arm(d.file(".T.tmp").c_str());
  if (new_file_create(d.file(".T.tmp").c_str(), &exists) == -1) std::exit(6);
  int fd = open(d.file("OTHER").c_str(), O_RDONLY);
  void* other = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
  if (other == MAP_FAILED || truncate(d.file("OTHER").c_str(), 0) != 0) std::exit(7);
  std::exit(map_guard(work, other) == -601 ? 3 : 0);
}

TEST(ShrinkingFile, ASigbusFromElsewhereEndsTheProcessAndTakesTheTemporary) {
  struct row {
    const char* what;
    void (*work)(void*);
  };
  const row rows[] = {{"a fault in another mapping", read_first_byte},
                      {"a sent SIGBUS", send_sigbus}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_dir d;
    write_bytes(d.file("INTER01.SND"), snd_file({ramp(100)}));
    write_bytes(d.file("OTHER"), bytes(8192, 1));
    // Killed by SIGBUS; under a sanitizer its own report ends the process,
    // by an abort where it is told to abort on errors.
    auto ended_by_it = [](int st) {
      return (WIFSIGNALED(st) && (WTERMSIG(st) == SIGBUS || WTERMSIG(st) == SIGABRT)) ||
             (WIFEXITED(st) && WEXITSTATUS(st) != 0 && WEXITSTATUS(st) < 3);
    };
    EXPECT_EXIT(sigbus_in_guard(d, r.work), ended_by_it, "");
    EXPECT_FALSE(fs::exists(d.file(".T.tmp")));
  }
}

// In a child started with SIGBUS ignored: one is sent, then a mapped file is
// cut to nothing. Exits 0 when the guard still turned the cut into the read
// failure.
void sent_while_ignored(const temp_dir& d) {
  signal(SIGBUS, SIG_IGN);
  loaded_file f;
  const std::string path = d.file("INTER01.SND");
  if (file_load(nullptr, path.c_str(), fs::file_size(path), &f) != 0) std::exit(5);
  raise(SIGBUS);
  if (truncate(path.c_str(), 0) != 0) std::exit(6);
  testing::internal::CaptureStdout();
  int32_t r = vos_extract(f.data, static_cast<uint32_t>(f.size), d.file("T").c_str(), "P", 11000);
  testing::internal::GetCapturedStdout();
  std::exit(r == -1 ? 0 : 7);
}

TEST(ShrinkingFile, ASigbusSentWhileIgnoredLeavesTheGuardInPlace) {
  // A child of its own, started afresh: the guard must not be installed yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  temp_dir d;
  write_bytes(d.file("INTER01.SND"), snd_file({ramp(1 << 16)}));
  EXPECT_EXIT(sent_while_ignored(d), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
