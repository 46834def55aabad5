// Running the program and converting texts on POSIX hosts.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/test_support.h"

extern char** environ;

// Text that CP932 cannot express aborts the test program instead of yielding a wrong expectation.
// Kana shrink from three bytes to two and ASCII stays at one, so the output buffer has room to
// spare.
std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* put = out.data();
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &put, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) std::abort();
  out.resize(out.size() - out_left);
  return out;
}

// Builds the environment, starts the program with its input and output on pipes, and collects
// output, status and standard error. Everything the child needs is prepared before the fork.
run_result run_program(const run_options& options) {
  temp_dir empty_home;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    // Drives set in the caller's environment are dropped, so the program sees just those the test
    // names.
    if (eq == std::string::npos || kv.rfind("VELMORA_DRIVE_", 0) == 0) continue;
    // The locale is the test's choice, never the caller's: the pipe must get
    // the same bytes whatever the environment the suite runs in.
    if (kv.rfind("LC_", 0) == 0 || kv.rfind("LANG=", 0) == 0 || kv.rfind("LANGUAGE=", 0) == 0) {
      continue;
    }
    vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // An empty home keeps the user's own settings out. It is set before options.env is applied, so a
  // test can still replace it.
  vars["HOME"] = empty_home.path;
  vars["WINEPREFIX"] = empty_home.path + "/wine";
  bool locale_asked = false;
  for (const auto& [k, v] : options.env) {
    vars[k] = v;
    locale_asked = locale_asked || k == "LANG" || k.rfind("LC_", 0) == 0;
  }
  static const std::string k_c_locale = "C";
  // LC_ALL overrides LANG and the other LC_ variables, so setting it regardless would cancel a
  // locale the test asked for.
  if (!locale_asked) vars["LC_ALL"] = k_c_locale;
  std::vector<std::string> env;
  for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not change from here until execve.
  for (auto& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);

  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) std::abort();
  // Standard error goes to a file: a few lines, read once the program ended.
  const std::string err_file = empty_home.file("stderr");
  // O_CLOEXEC closes this descriptor at execve; the copy that dup2 puts on 2 stays open.
  int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (err_fd < 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_fd, 2);
    close(in_pipe[0]);
    // If the child kept this write end, the program would never see the end of its own input.
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // _exit skips the exit handlers and buffered output inherited from the test process. Status
    // 120 means the folder could not be entered, 121 that the program did not start.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(120);
    if (options.file_size_limit > 0) {
      // A write past the limit then fails with EFBIG instead of killing.
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{static_cast<rlim_t>(options.file_size_limit),
                 static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    char* argv[] = {const_cast<char*>(VV_PROGRAM), nullptr};
    execve(VV_PROGRAM, argv, envp.data());
    _exit(121);
  }
  close(in_pipe[0]);
  // The read loop below ends only when no write end is left open, this one included.
  close(out_pipe[1]);
  // The reply is small; a pipe holds it whole, and the program may stop
  // reading early, so a broken pipe is no failure.
  signal(SIGPIPE, SIG_IGN);
  if (!options.reply.empty()) {
    ssize_t ignored = write(in_pipe[1], options.reply.data(), options.reply.size());
    (void)ignored;
  }
  close(in_pipe[1]);
  run_result r{"", -1, ""};
  char buf[4096];
  ssize_t n;
  while ((n = read(out_pipe[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(out_pipe[0]);
  int st = 0;
  // Waiting comes after the output is drained: a program blocked on a full pipe would never exit.
  waitpid(pid, &st, 0);
  // A program killed by signal 6 gives 134, and one that returns -1 gives 255.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  close(err_fd);
  const bytes err = read_bytes(err_file);
  r.err.assign(err.begin(), err.end());
  return r;
}

char test_drive_letter() { return 'D'; }

run_result run_on_drive(const std::string& disc_dir, const std::string& out_dir,
                        const std::string& reply) {
  run_options o;
  o.reply = reply;
  o.env["VELMORA_DRIVE_D"] = disc_dir;
  o.cwd = out_dir;
  return run_program(o);
}

std::string path_on_drive(const std::string& disc_dir, const std::string& name) {
  return disc_dir + "/" + name;
}

// False also when genisoimage is not installed, since the child then exits with 127.
bool make_iso(const std::string& dir, const std::string& iso, bool joliet) {
  std::vector<std::string> args = {"genisoimage", "-quiet", "-V", "VOICES", "-o", iso};
  if (joliet) args.push_back("-J");
  args.push_back(dir);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp("genisoimage", argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// An image is given in the same variable as a folder, with the path of the image file as its
// value.
run_result run_on_image(const std::string& path, const std::string& out_dir) {
  return run_on_drive(path, out_dir);
}

std::string path_in_image(const std::string& path, const std::string& name) {
  return path + "/" + name;
}

bool make_symlink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

// Root may write whatever the permission bits say, so tests that rely on them hold only for other
// users.
bool read_only_is_enforced() { return geteuid() != 0; }

run_options with_shim(const std::string& disc, const std::string& out, const char* shim) {
  run_options o;
  o.reply = "D\n";
  o.cwd = out;
  o.env["VELMORA_DRIVE_D"] = disc;
  o.env["LD_PRELOAD"] = shim;
  const char* asan = std::getenv("ASAN_OPTIONS");
  // AddressSanitizer stops a program when another library is loaded ahead of its runtime, as
  // LD_PRELOAD does here. The option is appended to the caller's value because run_program
  // replaces the whole variable.
  o.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return o;
}
