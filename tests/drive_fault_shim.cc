// Preloaded into the program by the block device tests: a loop device made to
// answer as an optical drive does, and to fail as a scratched disc does. Each
// variable, when set, changes one thing; without them the calls are the
// system's own.
//   VV_SHIM_DRIVE_STATUS=N  CDROM_DRIVE_STATUS answers N (1 no disc, 2 tray
//                           open, 3 not ready, 4 a disc in)
//   VV_SHIM_DISC_STATUS=N   CDROM_DISC_STATUS answers N (100 audio, 101 data)
//   VV_SHIM_SESSION_LBA=N   CDROMMULTISESSION answers an XA disc whose last
//                           session begins at sector N
//   VV_SHIM_SESSION_XA=0    ... a disc that is not XA instead
//   VV_SHIM_OPEN_ERRNO=N    opening a block device fails with error N
//   VV_SHIM_EIO_AT=N        a read of a block device stops short of byte N,
//                           and a read from byte N on fails with EIO
#undef _FORTIFY_SOURCE  // open must stay a function of its own to be replaced
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool env_number(const char* name, long long* v) {
  const char* s = std::getenv(name);
  if (s == nullptr || *s == '\0') return false;
  *v = std::strtoll(s, nullptr, 10);
  return true;
}

bool is_block_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISBLK(st.st_mode);
}

bool is_block_path(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}

template <typename F>
F next_of(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using open_fn = int (*)(const char*, int, ...);

int open_through(open_fn real, const char* path, int flags, va_list ap) {
  long long err;
  if (env_number("VV_SHIM_OPEN_ERRNO", &err) && is_block_path(path)) {
    errno = static_cast<int>(err);
    return -1;
  }
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(ap, mode_t);
  return real(path, flags, mode);
}

using pread_fn = ssize_t (*)(int, void*, size_t, off_t);

ssize_t pread_through(pread_fn real, int fd, void* buf, size_t n, off_t off) {
  long long bad;
  if (env_number("VV_SHIM_EIO_AT", &bad) && is_block_fd(fd) && bad >= off &&
      static_cast<unsigned long long>(bad - off) < n) {
    if (bad == off) {
      errno = EIO;
      return -1;
    }
    n = static_cast<size_t>(bad - off);
  }
  return real(fd, buf, n, off);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static open_fn real = next_of<open_fn>("open");
  va_list ap;
  va_start(ap, flags);
  int fd = open_through(real, path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  static open_fn real = next_of<open_fn>("open64");
  va_list ap;
  va_start(ap, flags);
  int fd = open_through(real, path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  static pread_fn real = next_of<pread_fn>("pread");
  return pread_through(real, fd, buf, n, off);
}

extern "C" ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
  static pread_fn real = next_of<pread_fn>("pread64");
  return pread_through(real, fd, buf, n, off);
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
  using ioctl_fn = int (*)(int, unsigned long, ...);
  static ioctl_fn real = next_of<ioctl_fn>("ioctl");
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  long long v;
  if (request == CDROM_DRIVE_STATUS && env_number("VV_SHIM_DRIVE_STATUS", &v)) {
    return static_cast<int>(v);
  }
  if (request == CDROM_DISC_STATUS && env_number("VV_SHIM_DISC_STATUS", &v)) {
    return static_cast<int>(v);
  }
  if (request == CDROMMULTISESSION && env_number("VV_SHIM_SESSION_LBA", &v)) {
    cdrom_multisession* ms = static_cast<cdrom_multisession*>(arg);
    long long xa = 1;
    env_number("VV_SHIM_SESSION_XA", &xa);
    ms->xa_flag = static_cast<unsigned char>(xa != 0);
    ms->addr_format = CDROM_LBA;
    ms->addr.lba = static_cast<int>(v);
    return 0;
  }
  return real(fd, request, arg);
}
