// Preloaded into the program by the listing fault tests: a directory listing
// that breaks off with EIO, as a scratched disc makes it, after as many entries
// as VV_READDIR_FAIL_AFTER says ("." and ".." not counted). Without that
// variable the listing is the system's own. The count runs over every stream;
// the program lists one folder only.
#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

long g_delivered = 0;

bool is_dot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

template <class Entry>
Entry* next_entry(const char* real_name, DIR* dir) {
  using read_fn = Entry* (*)(DIR*);
  static read_fn real = reinterpret_cast<read_fn>(dlsym(RTLD_NEXT, real_name));
  const char* after = std::getenv("VV_READDIR_FAIL_AFTER");
  if (after != nullptr && g_delivered >= std::atol(after)) {
    errno = EIO;
    return nullptr;
  }
  Entry* e = real(dir);
  if (e != nullptr && !is_dot(e->d_name)) ++g_delivered;
  return e;
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) { return next_entry<dirent>("readdir", dir); }
extern "C" dirent64* readdir64(DIR* dir) { return next_entry<dirent64>("readdir64", dir); }
