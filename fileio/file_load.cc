#include "fileio/file_load.h"

#include "console/errormes.h"
#include "fileio/fread_chk.h"
#include "platform/image_memory.h"

namespace {

// A folder's file: mapped where the host allows it, else read.
int32_t load_host_file(const char* path, uint64_t size, loaded_file* out) {
  if (map_input_files()) {
    file_view view;
    int32_t r = file_map(path, 0, size, &view);
    if (r == 0) {
      out->data = view.data;
      out->size = size;
      out->view = view;
      return 0;
    }
    if (r == -201) return errormes(-201, path);
    if (r != 1) return r;
  }
  return file_load_read(path, size, out);
}

}  // namespace

int32_t file_load(drv_search* /*search*/, const char* path, uint64_t size, loaded_file* out) {
  if (size > 2147483647u) return -501;
  if (size == 0) return -503;
  return load_host_file(path, size, out);
}

int32_t file_load_read(const char* path, uint64_t size, loaded_file* out) {
  if (size > 2147483647u) return -501;
  uint8_t* buf = image_buffer(size);
  if (buf == nullptr) return -503;
  int32_t r = fread_chk(path, buf, 0, static_cast<uint32_t>(size), 0);
  if (r != 0) return r;
  out->data = buf;
  out->size = size;
  out->view = file_view{};
  return 0;
}

void file_release(loaded_file* file) {
  file_unmap(&file->view);
  *file = loaded_file{};
}
