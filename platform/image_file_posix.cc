// Disc image files on POSIX hosts: open(2) and pread(2) with 64-bit offsets.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "platform/ascii.h"
#include "platform/image_file.h"
#include "platform/image_file_posix.h"

namespace {

// Opens the regular file that st (from stat) describes. O_NONBLOCK and
// O_NOCTTY: should a FIFO or a terminal be put in the file's place between
// the stat and the open, the open neither waits for a writer nor makes it the
// controlling terminal, and fstat then refuses it.
img_file* open_regular(const char* path, const struct stat& st) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat now;
  if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino) {
    close(fd);
    return nullptr;
  }
  img_file* f = new (std::nothrow) img_file{fd, static_cast<uint64_t>(now.st_size)};
  if (f == nullptr) close(fd);
  return f;
}

}  // namespace

img_file* img_open(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return open_regular(path, st);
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

struct img_folder {
  std::string folder;
  // The folders listed so far, each with its names.
  std::vector<std::pair<std::string, std::vector<std::string>>> listings;
};

img_folder* img_folder_begin(const std::string& folder) {
  return new (std::nothrow) img_folder{folder, {}};
}

void img_folder_end(img_folder* f) { delete f; }

size_t img_folder_name_cap() { return PATH_MAX - 1; }

namespace {

const std::vector<std::string>& listing(img_folder* f, const std::string& dir) {
  for (const auto& l : f->listings) {
    if (l.first == dir) return l.second;
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  f->listings.emplace_back(dir, std::move(names));
  return f->listings.back().second;
}

// The path of the file that parts name, with each part that does not exist
// as written replaced by the first name of its folder equal to it without
// regard to ASCII case. False when some part has no such name, or the path
// grows past the host's limit.
bool resolve(img_folder* f, const std::vector<std::string>& parts, std::string* path) {
  *path = f->folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (path->size() + part.size() + 1 > PATH_MAX - 1) return false;
    struct stat st;
    std::string as_written = *path + part;
    if (lstat(as_written.c_str(), &st) == 0) {
      *path = std::move(as_written);
    } else {
      const std::string* found = nullptr;
      for (const std::string& name : listing(f, *path)) {
        if (ascii_equal(name.c_str(), part.c_str())) {
          found = &name;
          break;
        }
      }
      if (found == nullptr) return false;
      *path += *found;
    }
    if (i + 1 < parts.size()) *path += '/';
  }
  return true;
}

// The regular file that parts name, its path in *path and its stat in *st.
bool find_regular(img_folder* f, const std::vector<std::string>& parts, std::string* path,
                  struct stat* st) {
  return resolve(f, parts, path) && stat(path->c_str(), st) == 0 && S_ISREG(st->st_mode);
}

}  // namespace

int img_folder_size(img_folder* f, const std::vector<std::string>& parts, uint64_t* size) {
  std::string path;
  struct stat st;
  if (!find_regular(f, parts, &path, &st)) return -1;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

img_file* img_folder_open(img_folder* f, const std::vector<std::string>& parts, std::string* path) {
  struct stat st;
  return find_regular(f, parts, path, &st) ? open_regular(path->c_str(), st) : nullptr;
}

bool img_folder_has_other(img_folder* f, const std::vector<std::string>& parts) {
  std::string path;
  struct stat st;
  return resolve(f, parts, &path) && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

char img_separator() { return '/'; }
