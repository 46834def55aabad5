// Disc image files on POSIX hosts: open(2) and pread(2) with 64-bit offsets.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/ascii.h"
#include "platform/image_file.h"

struct img_file {
  int fd;
  uint64_t size;
};

img_file* img_open(const char* path) {
  // O_NONBLOCK: a FIFO named here must not wait for a writer before fstat
  // refuses it.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  img_file* f = new (std::nothrow) img_file{fd, static_cast<uint64_t>(st.st_size)};
  if (f == nullptr) close(fd);
  return f;
}

uint64_t img_size(const img_file* f) { return f->size; }

int img_read(img_file* f, uint64_t off, void* buf, size_t n) {
  if (n > f->size || off > f->size - n) return -1;
  uint8_t* put = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t got = pread(f->fd, put, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;  // an error, or the file shrank since it was opened
    put += got;
    off += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return 0;
}

void img_close(img_file* f) {
  if (f == nullptr) return;
  close(f->fd);
  delete f;
}

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The name in dir that equals part without regard to ASCII case, or part.
std::string case_blind(const std::string& dir, const std::string& part) {
  if (exists(dir + part)) return part;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return part;
  std::string found = part;
  while (dirent* e = readdir(d)) {
    if (ascii_equal(e->d_name, part.c_str())) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string img_sibling(const std::string& folder, const std::string& name) {
  std::string path = folder;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty()) {
      path += case_blind(path, part);
      if (end < name.size()) path += '/';
    }
    start = end + 1;
  }
  return path;
}

char img_separator() { return '/'; }
