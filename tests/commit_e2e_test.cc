// How the program leaves its output folder, run as a user runs it: links
// planted under WAV names, an earlier file when a write fails, permissions,
// interruptions while a large voice is being written, and WAVs of one run
// that would replace each other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/new_file.h"
#include "tests/test_support.h"
#include "tools/iso_writer.h"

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

TEST(Commit, AFileSystemThatRefusesToLinkUnnamedFilesGetsEveryWav) {
  temp_dir disc;
  const std::vector<int16_t> a = ramp(50, 1), b = ramp(60, 2), c = ramp(70, 3);
  write_bytes(disc.file("INTER01.SND"), snd_file({a, b}));
  write_bytes(disc.file("INTER02.SND"), snd_file({c}));
  // FUSE file systems answer EPERM or EOPNOTSUPP; a full folder ENOSPC.
  for (int error : {EPERM, EOPNOTSUPP, EIO}) {
    SCOPED_TRACE(strerror(error));
    temp_dir out;
    run_options o = with_shim(disc.path, out.path, VV_LINK_SHIM);
    o.env["VV_LINKAT_ERRNO"] = std::to_string(error);
    run_result r = run_program(o);
    const std::string wavs = "INTER01_01.WAV INTER01_02.WAV INTER02_01.WAV";
    EXPECT_EQ(list_dir(out.path), wavs);  // no temporary left either
    EXPECT_EQ(r.status, 0);
    // Both files succeed, in the folder's order.
    for (const char* line : {"done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n",
                             "done > INTER02_01.WAV\nSuccess > INTER02\n"}) {
      EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Failure"), std::string::npos) << r.out;
    EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
    EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), expected_wav(b, 11000));
    EXPECT_EQ(read_bytes(out.file("INTER02_01.WAV")), expected_wav(c, 11000));
  }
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

// The program started on the disc, its output thrown away, no core dumped
// into out, and at most file_limit bytes per file when that is set; its
// process id.
pid_t start(const std::string& disc, const std::string& out, rlim_t file_limit = 0) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (file_limit != 0) {
      rlimit lim{file_limit, file_limit};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    int in[2];
    if (pipe(in) != 0 || write(in[1], "D\n", 2) != 2) _exit(122);
    close(in[1]);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    setenv("VELMORA_DRIVE_D", disc.c_str(), 1);
    setenv("LC_ALL", "C", 1);
    // A sanitizer's report would end the process on a SIGBUS in its stead.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":handle_sigbus=0").c_str(),
           1);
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
  const bytes earlier = {'o', 'l', 'd'};
  interrupted_disc() { write_bytes(disc.file("INTER01.SND"), snd_file(voices)); }

  std::string wav(size_t k) const { return "INTER01_0" + std::to_string(k + 1) + ".WAV"; }

  // Starts the program into out, which holds earlier WAVs when replacing,
  // and waits until it writes the large voice 2: its temporary when it
  // replaces, the first WAV put in place otherwise.
  pid_t start_and_wait(const std::string& out, bool replacing) {
    if (replacing) {
      for (size_t k = 0; k < voices.size(); ++k) write_bytes(out + "/" + wav(k), earlier);
    }
    pid_t pid = start(disc.path, out);
    // Voice 1 took serial 0.
    std::string sign = replacing ? ".INTER01_02.WAV." + std::to_string(pid) + "-1.tmp" : wav(0);
    if (replacing || appears(out + "/" + sign)) {
      // Only when it replaces does the folder show that voice 2 is under way.
      EXPECT_TRUE(appears(out + "/" + sign)) << sign;
    }
    return pid;
  }

  // Every WAV in out is whole, or the earlier file; what else is there.
  std::string check(const std::string& out) const {
    std::string others;
    for (const auto& e : fs::directory_iterator(out)) {
      std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      size_t k = voices.size();
      for (size_t i = 0; i < voices.size(); ++i) {
        if (name == wav(i)) k = i;
      }
      if (k == voices.size()) {
        others += name + " ";
        continue;
      }
      if (fs::file_size(e.path()) == earlier.size()) {
        EXPECT_EQ(read_bytes(e.path()), earlier);
      } else {
        EXPECT_EQ(fs::file_size(e.path()), 44 + 2 * voices[k].size());
        if (voices[k].size() < 10000) {
          EXPECT_EQ(read_bytes(e.path()), expected_wav(voices[k], 11000));
        }
      }
    }
    return others;
  }
};

TEST(Commit, AnInterruptionWhileALargeVoiceIsWrittenLeavesOnlyWholeWavs) {
  interrupted_disc d;
  for (bool replacing : {false, true}) {
    // Ctrl-C, Ctrl-\, kill and a closed terminal; a SIGBUS that no read of
    // a mapped file raised.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGBUS}) {
      SCOPED_TRACE(replacing ? "replacing" : "into an empty folder");
      SCOPED_TRACE(strsignal(sig));
      temp_dir out;
      pid_t pid = d.start_and_wait(out.path, replacing);
      kill(pid, sig);
      int st = 0;
      waitpid(pid, &st, 0);
      // It ends as the signal ends it (unless it had finished first).
      EXPECT_TRUE((WIFSIGNALED(st) && WTERMSIG(st) == sig) ||
                  (WIFEXITED(st) && WEXITSTATUS(st) == 0));
      EXPECT_EQ(d.check(out.path), "");  // no temporary
    }
  }
}

TEST(Commit, AFileSizeLimitThatEndsTheRunLeavesNoTemporary) {
  // Unlike the failed write above, the limit's signal is not ignored here, as
  // under a shell's ulimit -f: it ends the program while voice 2 replaces the
  // earlier file.
  temp_dir disc, out;
  const std::vector<int16_t> small = ramp(100, 1), large = ramp(60000, 2);
  write_bytes(disc.file("INTER01.SND"), snd_file({small, large, small}));
  const bytes earlier = {'o', 'l', 'd'};
  for (const char* name : {"INTER01_01.WAV", "INTER01_02.WAV", "INTER01_03.WAV"}) {
    write_bytes(out.file(name), earlier);
  }
  pid_t pid = start(disc.path, out.path, 50000);
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGXFSZ) << st;
  EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV INTER01_03.WAV");
  EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(small, 11000));
  EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), earlier);
  EXPECT_EQ(read_bytes(out.file("INTER01_03.WAV")), earlier);
}

// In a child: path armed, then made by an exclusive create unless an entry
// of that name was there, then an interruption.
void interrupt_after_create(const std::string& path) {
  bool exists = false;
  new_file_arm(path.c_str());
  new_file_create(path.c_str(), &exists);
  raise(SIGTERM);
  std::exit(3);
}

TEST(Commit, AnInterruptionRemovesTheTemporaryOnlyOnceItsCreateSucceeded) {
  temp_dir out;
  const std::string theirs = out.file(".INTER01_01.WAV.1-0.tmp"), ours = out.file(".ours.tmp");
  write_bytes(theirs, {'t'});  // another's, under the name this process picked
  EXPECT_EXIT(interrupt_after_create(theirs), testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(read_bytes(theirs), bytes({'t'}));
  EXPECT_EXIT(interrupt_after_create(ours), testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(fs::exists(ours));
}

TEST(Commit, WhatAHardKillLeavesDoesNotStopTheNextRun) {
  interrupted_disc d;
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "into an empty folder");
    temp_dir out;
    pid_t pid = d.start_and_wait(out.path, replacing);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Into a free name nothing is left; replacing, at most the temporary.
    std::string left = d.check(out.path);
    const std::string temp = ".INTER01_02.WAV." + std::to_string(pid) + "-1.tmp ";
    EXPECT_TRUE(left == "" || (replacing && left == temp)) << left;

    run_result r = run_on_drive(d.disc.path, out.path);
    EXPECT_EQ(r.out, dialogue_head() +
                         "done > INTER01_01.WAV\ndone > INTER01_02.WAV\ndone > INTER01_03.WAV\n"
                         "Success > INTER01\n\n");
    EXPECT_EQ(d.check(out.path), left);
    EXPECT_EQ(fs::file_size(out.file(d.wav(1))), 44 + 2 * d.voices[1].size());
    EXPECT_EQ(fs::file_size(out.file(d.wav(2))), 44 + 2 * d.voices[2].size());
  }
}

std::string write_failed_line(const std::string& shown) {
  return E + sjis("ファイルの書き込みに失敗しました。") + "in wav_out\nFailure > " + shown + "\n\n";
}

TEST(Commit, AWavOfThisRunIsNeverReplacedByALaterFilesWav) {
  // Two root entries of one name: the second's WAVs would land on the
  // first's. Its first voice fails, the first's WAVs stay; a second run
  // replaces what the first run wrote, as any file from before.
  const std::vector<int16_t> a = ramp(50, 1), b = ramp(60, 2), c = ramp(70, 3);
  iso_file first, second;
  first.name = second.name = "INTER01.SND";
  first.data = snd_file({a, b});
  second.data = snd_file({c});
  temp_dir t, out;
  ASSERT_TRUE(write_bytes(t.file("twice.iso"), iso_image({first, second}, false).image));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    run_result r = run_on_image(t.file("twice.iso"), out.path);
    EXPECT_EQ(r.out, dialogue_head() +
                         "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n" +
                         write_failed_line("INTER01"));
    EXPECT_NE(
        r.err.find("INTER01_01.WAV is not written: it would replace a WAV file this run wrote"),
        std::string::npos);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_bytes(out.file("INTER01_01.WAV")), expected_wav(a, 11000));
    EXPECT_EQ(read_bytes(out.file("INTER01_02.WAV")), expected_wav(b, 11000));
    EXPECT_EQ(list_dir(out.path), "INTER01_01.WAV INTER01_02.WAV");
  }
}

// A folder that ignores case, as on Windows, FAT or a share: NTFS in a file
// made for it, through FUSE with names folded. Needs root and ntfs-3g.
struct case_blind_folder {
  temp_dir base;
  std::string path, why_not;
  bool mounted = false;
  case_blind_folder() {
    if (geteuid() != 0) {
      why_not = "mounting a file system needs root";
      return;
    }
    if (std::system("command -v mkntfs >/dev/null && command -v lowntfs-3g >/dev/null") != 0) {
      why_not = "needs mkntfs and lowntfs-3g (Debian: ntfs-3g)";
      return;
    }
    path = base.file("mnt");
    fs::create_directory(path);
    const std::string image = base.file("ntfs.img");
    const std::string make = "truncate -s 16M '" + image + "' && mkntfs -F -Q -q '" + image +
                             "' >/dev/null 2>&1 && lowntfs-3g -o ignore_case '" + image + "' '" +
                             path + "'";
    mounted = std::system(make.c_str()) == 0;
    if (!mounted) why_not = "could not mount NTFS through FUSE here (no /dev/fuse?)";
  }
  ~case_blind_folder() {
    if (mounted) std::system(("umount '" + path + "'").c_str());
  }
};

TEST(Commit, NamesThatDifferOnlyInCaseDoNotReplaceEachOthersWavsInAFolderThatIgnoresCase) {
  case_blind_folder out;
  if (!out.mounted) GTEST_SKIP() << out.why_not;
  const std::vector<int16_t> a = ramp(50, 1), b = ramp(60, 2), c = ramp(70, 3);
  iso_file upper, lower;
  upper.name = "INTER01.SND";
  upper.data = snd_file({a, b});
  lower.name = "INTER01L.SND";
  lower.joliet_name = "inter01.snd";  // Joliet keeps both
  lower.data = snd_file({c});
  temp_dir t;
  ASSERT_TRUE(write_bytes(t.file("case.iso"), iso_image({upper, lower}, true).image));
  run_result r = run_on_image(t.file("case.iso"), out.path);
  EXPECT_EQ(r.out, dialogue_head() +
                       "done > INTER01_01.WAV\ndone > INTER01_02.WAV\nSuccess > INTER01\n\n" +
                       write_failed_line("inter01"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(out.path + "/INTER01_01.WAV"), expected_wav(a, 11000));
  EXPECT_EQ(read_bytes(out.path + "/INTER01_02.WAV"), expected_wav(b, 11000));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(out.path))
    files += e.path().filename() != "$RECYCLE.BIN";
  EXPECT_EQ(files, 2u);  // no temporary left
}

}  // namespace
