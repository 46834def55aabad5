// A power cut after a run that replaced earlier WAVs, on a real ext4 file
// system in a loop-mounted image file: every replaced name holds the earlier
// file or the whole new one. The cut is the file system's own shutdown that
// drops everything not yet on the disk (its journal included), a few seconds
// after the run, once the journal has committed the renames. Needs root,
// mkfs.ext4 and loop devices; where one is missing the test is skipped and
// says which.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// ext4's shutdown request and its flag for a cut that writes nothing more.
constexpr unsigned long k_ext4_shutdown = _IOR('X', 125, uint32_t);
constexpr uint32_t k_going_nologflush = 2;

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Unmounts the file system at the end, however the test ends.
struct mounted {
  std::string at;
  bool on = false;
  ~mounted() {
    if (on) shell("umount " + at);
  }
};

std::vector<int16_t> ramp(size_t n, int seed) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 5 + seed);
  return s;
}

// A disc of files voice files of voices voices each; the seed tells the two
// runs' samples apart, and the second run's voices are longer.
std::vector<std::vector<int16_t>> voices_of(int file, int seed, int voices) {
  std::vector<std::vector<int16_t>> v;
  for (int k = 0; k < voices; ++k)
    v.push_back(ramp(900 + 100 * seed + k, seed * 1000 + file * 100 + k));
  return v;
}

TEST(PowerCut, ReplacedWavsHoldTheEarlierFileOrTheWholeNewOne) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  if (!shell("command -v mkfs.ext4")) GTEST_SKIP() << "mkfs.ext4 is not installed (e2fsprogs)";
  temp_dir work, first, second;
  const std::string image = work.file("ext4.img"), at = work.file("mnt");
  fs::create_directory(at);
  {
    std::FILE* f = std::fopen(image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  fs::resize_file(image, 64 << 20);
  if (!shell("mkfs.ext4 -q -F " + image)) GTEST_SKIP() << "mkfs.ext4 could not make a file system";
  mounted m{at};
  // commit=1: the journal commits the renames within a second.
  if (!shell("mount -o loop,commit=1 " + image + " " + at)) {
    GTEST_SKIP() << "no loop device to mount a file system image (mount -o loop failed)";
  }
  m.on = true;

  const int files = 4, voices = 64;
  for (int i = 1; i <= files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "INTER%02d.SND", i);
    write_bytes(first.file(name), snd_file(voices_of(i, 1, voices)));
    write_bytes(second.file(name), snd_file(voices_of(i, 2, voices)));
  }
  const std::string out = at + "/out";
  fs::create_directory(out);
  run_options o;
  o.reply = "D\n";
  o.cwd = out;
  o.env["VELMORA_DRIVE_D"] = first.path;
  ASSERT_EQ(run_program(o).status, 0);
  sync();  // the earlier files are settled on the disk
  o.env["VELMORA_DRIVE_D"] = second.path;
  ASSERT_EQ(run_program(o).status, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));

  int fd = open(at.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  uint32_t flags = k_going_nologflush;
  int cut = ioctl(fd, k_ext4_shutdown, &flags);
  close(fd);
  if (cut != 0) GTEST_SKIP() << "this kernel refuses to shut the file system down";
  ASSERT_TRUE(shell("umount " + at));
  m.on = false;
  ASSERT_TRUE(shell("mount -o loop " + image + " " + at));
  m.on = true;

  int earlier = 0, whole_new = 0;
  for (int i = 1; i <= files; ++i) {
    const auto old_voices = voices_of(i, 1, voices), new_voices = voices_of(i, 2, voices);
    for (int k = 0; k < voices; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "INTER%02d_%02d.WAV", i, k + 1);
      SCOPED_TRACE(name);
      const bytes got = read_bytes(out + "/" + name);
      if (got == expected_wav(old_voices[k], 11000)) {
        ++earlier;
      } else {
        EXPECT_EQ(got, expected_wav(new_voices[k], 11000)) << got.size() << " bytes";
        ++whole_new;
      }
    }
  }
  std::printf("after the power cut: %d earlier WAVs, %d whole new ones\n", earlier, whole_new);
}

}  // namespace
