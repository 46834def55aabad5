// The program on a real terminal (a pseudo-terminal): the prompt is on the
// screen before the reply is typed, and the Japanese texts are shown in the
// terminal's character set.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/test_support.h"

namespace {

// Reads what the terminal shows until it holds `until` or the program ends.
bool read_until(int fd, std::string& seen, const std::string& until) {
  char buf[1024];
  while (seen.find(until) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

struct shown {
  bool prompt_before_reply;
  std::string screen;
  int status;
};

// Types reply at the prompt: by default no letter, so the run ends at once.
shown run_on_terminal(const std::string& lang, const std::string& disc,
                      const std::string& reply = "1\n") {
  int fd;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang.c_str(), 1);
    setenv("VELMORA_DRIVE_D", disc.c_str(), 1);
    if (chdir(disc.c_str()) != 0) _exit(120);
    execl(VV_PROGRAM, VV_PROGRAM, static_cast<char*>(nullptr));
    _exit(121);
  }
  shown s{false, "", -1};
  s.prompt_before_reply = read_until(fd, s.screen, "drive letter >");
  ssize_t put = write(fd, reply.data(), reply.size());
  (void)put;
  read_until(fd, s.screen, "\x01never");  // to the end of the output
  close(fd);
  int st = 0;
  waitpid(pid, &st, 0);
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

TEST(Terminal, PromptFirstAndTextsInTheTerminalsCharacterSet) {
  temp_dir disc;
  shown utf8 = run_on_terminal("C.UTF-8", disc.path);
  EXPECT_TRUE(utf8.prompt_before_reply);
  EXPECT_NE(utf8.screen.find("ゲームディスクが入っているドライブ名を入力して下さい。"),
            std::string::npos);
  EXPECT_NE(utf8.screen.find("Error!  ドライブが無効です。"), std::string::npos);
  EXPECT_EQ(utf8.status, 255);

  // Any other locale gets the Shift-JIS bytes, as a pipe does.
  shown other = run_on_terminal("C", disc.path);
  EXPECT_TRUE(other.prompt_before_reply);
  EXPECT_NE(other.screen.find(sjis("Error!  ドライブが無効です。")), std::string::npos);
}

TEST(Terminal, ControlBytesOfDiscNamesAreShownEscapedButPipedAsTheyAre) {
  // Each name is too long for a voice file, so each ends with a failure line
  // that prints the name in full.
  struct row {
    std::string name, lang, escaped;
  };
  const row rows[] = {
      {"INTER\x1b]0;owned\x07.SND", "C.UTF-8", "INTER\\x1b]0;owned\\x07.SND"},
      {"INTER\x1b[2K\rSuccess > INTER.SND", "C.UTF-8", "INTER\\x1b[2K\\x0dSuccess > INTER.SND"},
      // A terminal that reads UTF-8 obeys C1 controls whatever the locale.
      {"INTER\xc2\x9b"
       "2J\xc2\x9fXYZ.SND",
       "C", "INTER\\xc2\\x9b2J\\xc2\\x9fXYZ.SND"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.escaped);
    temp_dir disc, out;
    write_bytes(disc.file(r.name), snd_file({{1, 2}}));

    shown on_screen = run_on_terminal(r.lang, disc.path, "D\n");
    EXPECT_NE(on_screen.screen.find("Failure > " + r.escaped + "\r\n"), std::string::npos)
        << on_screen.screen;
    EXPECT_EQ(on_screen.screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(on_screen.screen.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(on_screen.status, 0);

    run_result piped = run_on_drive(disc.path, out.path);
    EXPECT_EQ(piped.out, dialogue_head() + "Error!  " + sjis("ファイル名が長すぎます。\n") +
                             "Failure > " + r.name + "\n\n");
  }
}

}  // namespace
