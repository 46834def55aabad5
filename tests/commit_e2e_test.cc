// How the program leaves its output folder, run as a user runs it: links
// planted under WAV names, an earlier file when a write fails, permissions,
// and interruptions while a large voice is being written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string E = "Error!  ";

std::vector<int16_t> ramp(size_t n, int seed) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 3 + seed);
  return s;
}

TEST(Commit, PlantedLinksAreReplacedAndTheirTargetsKept) {
  temp_dir disc, out, elsewhere;
  const std::vector<int16_t> a = ramp(50, 1), b = ramp(60, 2);
  write_bytes(disc.file("INTER01.SND"), snd_file({a, b}));
  const std::string notes = elsewhere.file("notes.txt");
  write_bytes(notes, {'m', 'i', 'n', 'e'});
  fs::create_symlink(notes, out.file("INTER01_01.WAV"));
  fs::create_symlink(elsewhere.file("new.txt"), out.file("INTER01_02.WAV"));  // dangling
  run_result r = run_on_drive(disc.path, out.path);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n");
  EXPECT_EQ(read_bytes(notes), bytes({'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(fs::exists(elsewhere.file("new.txt")));
  EXPECT_FALSE(fs::is_symlink(out.file("INTER01_01.WAV")));
  EXPECT_FALSE(fs::is_symlink(out.file("INTER01_02.WAV")));
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), expected_wav(b, 11000));
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV");
}

TEST(Commit, AFailedWriteKeepsTheEarlierFile) {
  temp_dir disc, out;
  const std::vector<int16_t> small = ramp(100, 1), large = ramp(60000, 2);
  write_bytes(disc.file("INTER01.SND"), snd_file({small, large, small}));
  const bytes earlier = expected_wav(ramp(7, 9), 11000);
  write_bytes(out.file("INTER01_02.WAV"), earlier);
  run_options o;
  o.reply = "D\n";
  o.env["VELMORA_DRIVE_D"] = disc.path;
  o.cwd = out.path;
  o.file_size_limit = 50000;  // voice 1 fits, voice 2 (120 KB) does not
  run_result r = run_program(o);
  EXPECT_EQ(r.out, dialogue_head() + "done > INTER01_01.WAV\n" + E +
                       sjis("ファイルの書き込みに失敗しました。") +
                       "in wav_out\nFailure > INTER01\n\n");
  EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), earlier);
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV");
}

TEST(Commit, WavsGetThePermissionsOfANewFile) {
  temp_dir disc, out;
  write_bytes(disc.file("INTER01.SND"), snd_file({ramp(5, 1), ramp(5, 2)}));
  // An earlier file's own permissions do not carry over.
  write_bytes(out.file("INTER01_02.WAV"), {1});
  chmod(out.file("INTER01_02.WAV").c_str(), 0600);
  for (mode_t mask : {mode_t{022}, mode_t{027}}) {
    SCOPED_TRACE(mask);
    mode_t before = umask(mask);
    run_on_drive(disc.path, out.path);
    umask(before);
    for (const char* name : {"INTER01_01.WAV", "INTER01_02.WAV"}) {
      struct stat st;
      ASSERT_EQ(stat(out.file(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
    }
  }
}

// The program started on the disc, its output thrown away; its process id.
pid_t start(const std::string& disc, const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    int in[2];
    if (pipe(in) != 0 || write(in[1], "D\n", 2) != 2) _exit(122);
    close(in[1]);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    setenv("VELMORA_DRIVE_D", disc.c_str(), 1);
    setenv("LC_ALL", "C", 1);
    if (chdir(out.c_str()) != 0) _exit(120);
    execl(VV_PROGRAM, VV_PROGRAM, static_cast<char*>(nullptr));
    _exit(121);
  }
  return pid;
}

// Waits until the file exists; false after ten seconds.
bool appears(const std::string& path) {
  for (int i = 0; i < 10000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct interrupted_disc {
  temp_dir disc;
  std::vector<std::vector<int16_t>> voices = {ramp(1000, 1), ramp(48u << 20, 2), ramp(1000, 3)};
  interrupted_disc() { write_bytes(disc.file("INTER01.SND"), snd_file(voices)); }

  // Every WAV in out is whole; no temporary is left, unless allowed.
  void check(const std::string& out, bool temporary_allowed) {
    for (const auto& e : fs::directory_iterator(out)) {
      std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      if (name[0] == '.') {
        EXPECT_TRUE(temporary_allowed);
        continue;
      }
      size_t k = static_cast<size_t>(name[9] - '1');
      ASSERT_LT(k, voices.size());
      EXPECT_EQ(fs::file_size(e.path()), 44 + 2 * voices[k].size());
      if (voices[k].size() < 10000) {
        EXPECT_EQ(read_bytes(e.path()), expected_wav(voices[k], 11000));
      }
    }
  }
};

TEST(Commit, AnInterruptionWhileALargeVoiceIsWrittenLeavesOnlyWholeWavs) {
  interrupted_disc d;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    temp_dir out;
    pid_t pid = start(d.disc.path, out.path);
    // Voice 2's temporary: the first voice took serial 0.
    const std::string temp = out.file(".INTER01_02.WAV." + std::to_string(pid) + "-1.tmp");
    EXPECT_TRUE(appears(temp));
    kill(pid, sig);
    int st = 0;
    waitpid(pid, &st, 0);
    // It ends as the signal ends it (unless it had finished first).
    EXPECT_TRUE((WIFSIGNALED(st) && WTERMSIG(st) == sig) ||
                (WIFEXITED(st) && WEXITSTATUS(st) == 0));
    EXPECT_FALSE(fs::exists(temp));
    d.check(out.path, false);
  }
}

TEST(Commit, ATemporaryLeftByAHardKillDoesNotStopTheNextRun) {
  interrupted_disc d;
  temp_dir out;
  pid_t pid = start(d.disc.path, out.path);
  const std::string temp = out.file(".INTER01_02.WAV." + std::to_string(pid) + "-1.tmp");
  EXPECT_TRUE(appears(temp));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  d.check(out.path, true);  // what a hard kill leaves: at most that temporary
  run_result r = run_on_drive(d.disc.path, out.path);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\ndone > INTER01_03.WAV\n"
                       "Success > INTER01\n\n");
  d.check(out.path, true);
  EXPECT_EQ(fs::file_size(out.file("INTER01_02.WAV")), 44 + 2 * d.voices[1].size());
}

}  // namespace
