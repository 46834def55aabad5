// Preloaded into the program by the commit tests: a file system that refuses
// to give an unnamed file a name, as some FUSE file systems do. Every link of
// an open file through /proc/self/fd fails with the error number that
// VV_LINKAT_ERRNO gives; without that variable links are the system's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  using link_fn = int (*)(int, const char*, int, const char*, int);
  static link_fn real = reinterpret_cast<link_fn>(dlsym(RTLD_NEXT, "linkat"));
  const char* fail = std::getenv("VV_LINKAT_ERRNO");
  if (fail != nullptr && std::strncmp(oldpath, "/proc/self/fd/", 14) == 0) {
    errno = std::atoi(fail);
    return -1;
  }
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}
