// File views on POSIX hosts: mmap, and a SIGBUS handler for the guard. A read
// of a mapped page past the end of a file that was cut short raises SIGBUS;
// inside map_guard the handler jumps back out of the read. A cut inside the
// last page raises nothing (its lost bytes read as zeros), so each view keeps
// its file open and map_holds asks that file for its size. Any other SIGBUS
// removes the WAV being written before it goes where it went before; the
// handler is installed even where the program was started to ignore SIGBUS
// (a fault cannot be ignored), and a SIGBUS sent to it then stays ignored.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/file_map.h"
#include "platform/new_file.h"

namespace {

// The views that are mapped now: a SIGBUS whose address lies elsewhere is
// not a shrunk file and ends the process as it would have.
constexpr int k_max_views = 8;
struct mapped_range {
  uintptr_t lo = 0, hi = 0;
  int fd = -1;         // the file the view was mapped from, for its size
  uint64_t start = 0;  // file offset of lo
};
mapped_range g_views[k_max_views];

sigjmp_buf g_jump;
volatile sig_atomic_t g_guarding = 0;
struct sigaction g_previous;
volatile sig_atomic_t g_installed = 0;

bool is_mapped(uintptr_t a) {
  for (const mapped_range& v : g_views) {
    if (a >= v.lo && a < v.hi) return true;
  }
  return false;
}

bool ignored(const struct sigaction& sa) {
  return (sa.sa_flags & SA_SIGINFO) == 0 && sa.sa_handler == SIG_IGN;
}

void on_sigbus(int sig, siginfo_t* info, void* /*context*/) {
  if (g_guarding != 0 && is_mapped(reinterpret_cast<uintptr_t>(info->si_addr))) {
    siglongjmp(g_jump, 1);
  }
  bool sent = info->si_code <= 0;
  // The program was started to ignore SIGBUS: one that is sent stays
  // ignored, and the guard stays in place.
  if (sent && ignored(g_previous)) return;
  // Not a read of ours: whatever had the signal before gets it, and that may
  // end the process, so the WAV being written goes first. A fault repeats
  // when the handler returns, and one that is ignored cannot be: it ends the
  // process as by default; a signal that was sent is sent again.
  new_file_remove_armed();
  struct sigaction next = g_previous;
  if (ignored(next)) next.sa_handler = SIG_DFL;
  sigaction(SIGBUS, &next, nullptr);
  g_installed = 0;  // the next view installs the guard again
  if (sent) raise(sig);
}

void install_handler() {
  if (g_installed != 0) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_sigbus;
  // SA_NODEFER: SIGBUS stays unblocked after the jump, so the guard need not
  // save and restore the signal mask (a system call) on every piece it reads.
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGBUS, &sa, &g_previous) == 0) g_installed = 1;
}

bool remember(const mapped_range& view) {
  for (mapped_range& v : g_views) {
    if (v.hi == 0) {
      v = view;
      return true;
    }
  }
  return false;
}

void forget(uintptr_t lo) {
  for (mapped_range& v : g_views) {
    if (v.lo == lo && v.hi != 0) {
      close(v.fd);
      v = {};
    }
  }
}

}  // namespace

int32_t file_map(const char* path, uint64_t offset, uint64_t len, file_view* out) {
  *out = file_view{};
  // O_NONBLOCK: an entry that became a FIFO since it was listed must not make
  // the open wait for a writer; O_NOCTTY: nor may a terminal put there become
  // the program's own.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -201;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // It was a file when it was listed (what is not gets size 0 and is never
    // loaded): something else under its name now is a failed read, and
    // reading it instead could wait for ever on a FIFO.
    close(fd);
    return -601;
  }
  uint64_t have = static_cast<uint64_t>(st.st_size);
  if (len > have || offset > have - len) {
    close(fd);
    return -601;
  }
  if (len == 0) {
    close(fd);
    return 0;
  }
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = offset / page * page;
  const uint64_t span = offset - start + len;
  install_handler();
  void* base = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    close(fd);
    return 1;
  }
  uintptr_t lo = reinterpret_cast<uintptr_t>(base);
  // The descriptor stays open with the view: map_holds asks it for the size.
  if (g_installed == 0 || !remember({lo, lo + span, fd, start})) {
    munmap(base, span);
    close(fd);
    return 1;
  }
  // The walk reads the file front to back, once.
  madvise(base, span, MADV_SEQUENTIAL);
  out->base = base;
  out->span = span;
  out->data = static_cast<const uint8_t*>(base) + (offset - start);
  out->size = len;
  return 0;
}

bool map_input_files() { return true; }

void file_unmap(file_view* view) {
  if (view->base != nullptr) {
    forget(reinterpret_cast<uintptr_t>(view->base));
    munmap(view->base, view->span);
  }
  *view = file_view{};
}

bool map_holds(const uint8_t* data, uint64_t len) {
  uintptr_t a = reinterpret_cast<uintptr_t>(data);
  for (const mapped_range& v : g_views) {
    if (v.hi == 0 || a < v.lo || a >= v.hi) continue;
    struct stat st;
    if (fstat(v.fd, &st) != 0) return false;
    // Offsets inside a mapping of at most 2^63 bytes: no wrap.
    uint64_t end = v.start + (a - v.lo) + len;
    return static_cast<uint64_t>(st.st_size) >= end;
  }
  return true;
}

int32_t map_guard(void (*work)(void* ctx), void* ctx) {
  if (sigsetjmp(g_jump, 0) != 0) {
    g_guarding = 0;
    return -601;
  }
  g_guarding = 1;
  work(ctx);
  g_guarding = 0;
  return 0;
}
