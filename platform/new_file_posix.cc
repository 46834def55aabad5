// New files on POSIX hosts: on Linux an unnamed file (O_TMPFILE) linked under
// its final name; else, and when that name is taken, a file opened with
// O_CREAT | O_EXCL | O_NOFOLLOW and renamed over the earlier file; and
// handlers of SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGXFSZ (a file-size limit
// reached) that remove the armed temporary.
//
// Why a plain rename over the earlier file: ext4 (auto_da_alloc), btrfs and
// XFS write the new file's data out before such a rename is committed, so
// after a power cut the name holds the earlier file or the whole new one. An
// exchange of the two names and an unlink of the old one did not start that
// write-out: after a power cut both were gone and the name held an empty
// file. A flush (fdatasync) before the exchange also kept them, at about
// twice the time of the rename over files already on disk.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdio.h>

#include <cstdio>
#include <cstring>

#include "platform/new_file.h"

namespace {

char g_armed_path[new_file_path_cap];
// 0: nothing armed; 1: a path armed whose file is not made yet; 2: the armed
// path is this process's own file, to be removed on interruption.
volatile sig_atomic_t g_armed = 0;
bool g_handlers = false;

// Only async-signal-safe calls: unlink, signal, sigprocmask, raise.
void on_interrupt(int sig) {
  new_file_remove_armed();
  signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);
}

// Every signal that ends the process by default and can come while a WAV is
// written: the user's interruptions, and the one a file-size limit (ulimit
// -f) sends from within the write.
constexpr int k_interruptions[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ};

void install_handlers() {
  if (g_handlers) return;
  g_handlers = true;
  for (int sig : k_interruptions) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    // While one interruption removes the temporary, the others wait.
    for (int other : k_interruptions) sigaddset(&sa.sa_mask, other);
    sigaction(sig, &sa, nullptr);
  }
}

// While a file is made under the armed path, the signals that remove it
// wait: it is armed once it is there, never before and never too late.
sigset_t hold_removals() {
  sigset_t s, before;
  sigemptyset(&s);
  for (int sig : k_interruptions) sigaddset(&s, sig);
  sigaddset(&s, SIGBUS);
  pthread_sigmask(SIG_BLOCK, &s, &before);
  return before;
}

void made(const char* path) {
  if (g_armed == 1 && std::strcmp(path, g_armed_path) == 0) g_armed = 2;
}

void release_removals(const sigset_t& before) { pthread_sigmask(SIG_SETMASK, &before, nullptr); }

}  // namespace

new_file new_file_create_unnamed(const char* folder) {
#ifdef O_TMPFILE
  // Linking it later goes through /proc; without /proc it could not be named.
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  if (!proc) return -1;
  // Open to reading too: should the link fail, its bytes are copied out.
  int fd = open(folder[0] != '\0' ? folder : ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  return fd < 0 ? -1 : fd;
#else
  (void)folder;
  return -1;
#endif
}

int new_file_link(new_file f, const char* path, bool* exists) {
  *exists = false;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", static_cast<int>(f));
  sigset_t before = hold_removals();
  bool linked = linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
  int e = errno;
  if (linked) made(path);
  release_removals(before);
  *exists = !linked && e == EEXIST;
  return linked ? 0 : -1;
}

new_file new_file_create(const char* path, bool* exists) {
  *exists = false;
  sigset_t before = hold_removals();
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int e = errno;
  if (fd >= 0) made(path);
  release_removals(before);
  *exists = fd < 0 && e == EEXIST;
  return fd < 0 ? -1 : fd;
}

int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len) {
  iovec io[2] = {{const_cast<uint8_t*>(head), head_len}, {const_cast<uint8_t*>(body), body_len}};
  int first = 0;
  while (first < 2) {
    if (io[first].iov_len == 0) {
      ++first;
      continue;
    }
    ssize_t n = writev(static_cast<int>(f), io + first, 2 - first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    // A short write (a signal, a file-size limit reached): go on from there;
    // the next call reports the error that stopped it.
    size_t left = static_cast<size_t>(n);
    while (first < 2 && left >= io[first].iov_len) {
      left -= io[first].iov_len;
      ++first;
    }
    if (first < 2) {
      io[first].iov_base = static_cast<uint8_t*>(io[first].iov_base) + left;
      io[first].iov_len -= left;
    }
  }
  return 0;
}

int new_file_close(new_file f) { return close(static_cast<int>(f)) == 0 ? 0 : -1; }

int new_file_replaceable(const char* path, new_file_id* id) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : -1;
  if (id != nullptr) *id = new_file_id{};
  if (S_ISLNK(st.st_mode)) return 1;
  if (id != nullptr) *id = new_file_id{static_cast<uint64_t>(st.st_dev), st.st_ino, true};
  if (S_ISDIR(st.st_mode)) return -1;
  return access(path, W_OK) == 0 ? 1 : -1;
}

int new_file_replace(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : -1; }

void new_file_remove(const char* path) { unlink(path); }

int new_file_identity(new_file f, new_file_id* out) {
  struct stat st;
  if (fstat(static_cast<int>(f), &st) != 0) return -1;
  *out = new_file_id{static_cast<uint64_t>(st.st_dev), st.st_ino, true};
  return 0;
}

int new_file_copy(new_file from, new_file to) {
  static uint8_t buf[64 << 10];
  for (off_t at = 0;;) {
    ssize_t n = pread(static_cast<int>(from), buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (new_file_write(to, buf, static_cast<size_t>(n), nullptr, 0) != 0) return -1;
    at += n;
  }
}

void new_file_arm(const char* path) {
  install_handlers();
  g_armed = 0;
  std::snprintf(g_armed_path, sizeof g_armed_path, "%s", path);
  g_armed = 1;
}

void new_file_disarm() { g_armed = 0; }

void new_file_remove_armed() {
  if (g_armed == 2) unlink(g_armed_path);
}

size_t new_file_leaf_at(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

void new_file_sweep(const char* /*folder*/) {}

unsigned long new_file_process_id() { return static_cast<unsigned long>(getpid()); }
