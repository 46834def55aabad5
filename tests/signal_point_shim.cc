// Preloaded into the program by the interruption tests: a signal that
// arrives at one exact point of making a WAV. VV_SIGNAL_AFTER is
// "create:<signal>" (right after a temporary, a name ending in ".tmp", is
// created), "link:<signal>" (right after a file is linked under a name) or
// "link-temporary:<signal>" (a file appears under the WAV's name just before
// the new WAV is linked there, as another program might make it, and the
// signal comes right after the WAV is linked under a temporary name
// instead); the signal is raised once, before the call returns to the
// program.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool g_raised = false;

// The signal asked for at point, or 0.
int wanted(const char* point) {
  const char* at = std::getenv("VV_SIGNAL_AFTER");
  size_t n = std::strlen(point);
  if (g_raised || at == nullptr || std::strncmp(at, point, n) != 0 || at[n] != ':') return 0;
  return std::atoi(at + n + 1);
}

bool is_temporary(const char* path) {
  size_t n = std::strlen(path);
  return n > 4 && std::strcmp(path + n - 4, ".tmp") == 0;
}

void raise_at(const char* point) {
  if (int sig = wanted(point); sig != 0) {
    g_raised = true;
    raise(sig);
  }
}

template <typename fn>
int opened(fn real, const char* path, int flags, va_list ap) {
  mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
  int fd = real(path, flags, mode);
  if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && is_temporary(path))
    raise_at("create");
  return fd;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  using open_fn = int (*)(const char*, int, ...);
  static open_fn real = reinterpret_cast<open_fn>(dlsym(RTLD_NEXT, "open"));
  va_list ap;
  va_start(ap, flags);
  int fd = opened(real, path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  using open_fn = int (*)(const char*, int, ...);
  static open_fn real = reinterpret_cast<open_fn>(dlsym(RTLD_NEXT, "open64"));
  va_list ap;
  va_start(ap, flags);
  int fd = opened(real, path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  using link_fn = int (*)(int, const char*, int, const char*, int);
  static link_fn real = reinterpret_cast<link_fn>(dlsym(RTLD_NEXT, "linkat"));
  static bool planted = false;
  if (!planted && !is_temporary(newpath) && wanted("link-temporary") != 0) {
    planted = true;
    int fd = open(newpath, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) close(fd);
  }
  int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (r == 0) raise_at(is_temporary(newpath) ? "link-temporary" : "link");
  return r;
}
