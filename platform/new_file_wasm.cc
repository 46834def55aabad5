// New files in the web page: files of the worker's in-memory file system,
// created exclusively under a temporary name and renamed into place. A file
// put in place is handed to the page at once (Module.vvTake makes it a Blob)
// and removed from memory, so a whole disc's WAVs never pile up in the
// worker. There are no signals to arm for: closing the page ends everything.
#include <emscripten.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/new_file.h"

namespace {

// Gives the whole file at path to the page and removes it; 0, or -1 when the
// page could not take it (the file is then left for the caller).
EM_JS(int, vv_take, (const char* path), { return Module["vvTake"](UTF8ToString(path)); });

}  // namespace

new_file new_file_create_unnamed(const char* /*folder*/) { return -1; }

int new_file_link(new_file /*f*/, const char* /*path*/, bool* exists) {
  *exists = false;
  return -1;
}

new_file new_file_create(const char* path, bool* exists) {
  *exists = false;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    *exists = errno == EEXIST;
    return -1;
  }
  return fd;
}

namespace {

int write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return -1;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace

int new_file_write(new_file f, const uint8_t* head, size_t head_len, const uint8_t* body,
                   size_t body_len) {
  int fd = static_cast<int>(f);
  if (write_all(fd, head, head_len) != 0) return -1;
  return write_all(fd, body, body_len);
}

int new_file_close(new_file f) { return close(static_cast<int>(f)) == 0 ? 0 : -1; }

int new_file_replaceable(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : -1;
  return S_ISDIR(st.st_mode) ? -1 : 1;
}

int new_file_replace(const char* from, const char* to) {
  if (std::rename(from, to) != 0) return -1;
  if (vv_take(to) != 0) {
    unlink(to);
    return -1;
  }
  return 0;
}

void new_file_remove(const char* path) { unlink(path); }

void new_file_arm(const char* /*path*/) {}

void new_file_disarm() {}

size_t new_file_leaf_at(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

unsigned long new_file_process_id() { return 1; }
