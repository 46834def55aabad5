#include "fileio/fread_chk.h"

#include <cstdio>

#include "messages/errormes.h"
#include "platform/file_open.h"

int32_t fread_chk(const char* path, uint8_t* buf, uint8_t lenient, uint32_t size, int32_t offset) {
  if (path == nullptr || buf == nullptr || size > 2147483647u) return -501;
  std::FILE* f = file_open_read(path);
  // Whatever the reason the file did not open, the user is told it was not
  // found, with the path that was tried.
  if (f == nullptr) return errormes(-201, path);
  // A position that cannot be taken (a negative offset) leaves the file at its
  // start; reading then begins there.
  std::fseek(f, offset, SEEK_SET);
  size_t n = std::fread(buf, 1, size, f);
  std::fclose(f);
  if (lenient != 0) return static_cast<int32_t>(n);
  return n == size ? 0 : -601;
}
