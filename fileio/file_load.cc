#include "fileio/file_load.h"

#include "drive/drive_search.h"
#include "fileio/fread_chk.h"
#include "messages/errormes.h"
#include "platform/image_memory.h"

namespace {

void take_view(const file_view& view, uint64_t size, loaded_file* out) {
  out->data = view.data;
  out->size = size;
  out->view = view;
}

void take_buffer(const uint8_t* buf, uint64_t size, loaded_file* out) {
  out->data = buf;
  out->size = size;
  out->view = file_view{};
}

// A folder's file: mapped where the host allows it, else read.
int32_t load_host_file(const char* path, uint64_t size, loaded_file* out) {
  if (map_input_files()) {
    file_view view;
    int32_t r = file_map(path, 0, size, &view);
    if (r == 0) {
      take_view(view, size, out);
      return 0;
    }
    if (r == -201) return errormes(-201, path);
    if (r != 1) return r;
  }
  return file_load_read(path, size, out);
}

// A file of a disc image has no path of its own to open. Where its bytes are
// one range of the image file (a cooked image), that range is mapped like a
// folder's file; else the search reads its sectors, stripped to their user
// bytes, into the reused buffer. The image was readable when it was listed, so
// whatever fails now is a failed read.
int32_t load_image_entry(drv_search* search, uint64_t size, loaded_file* out) {
  const char* data_file = nullptr;
  uint64_t offset = 0;
  if (map_input_files() && drv_entry_span(search, &data_file, &offset)) {
    file_view view;
    int32_t r = file_map(data_file, offset, size, &view);
    if (r == 0) {
      take_view(view, size, out);
      return 0;
    }
    if (r != 1) return -601;
  }
  uint8_t* buf = image_buffer(size);
  if (buf == nullptr) return -503;
  if (drv_load_entry(search, buf, size) != 0) return -601;
  take_buffer(buf, size, out);
  return 0;
}

}  // namespace

int32_t file_load(drv_search* search, const char* path, uint64_t size, loaded_file* out) {
  if (search != nullptr && drv_is_image(search) && !drv_entry_fits(search)) return -601;
  if (size > 2147483647u) return -501;
  if (size == 0) return -503;
  if (search != nullptr && drv_is_image(search)) return load_image_entry(search, size, out);
  return load_host_file(path, size, out);
}

int32_t file_load_read(const char* path, uint64_t size, loaded_file* out) {
  if (size > 2147483647u) return -501;
  uint8_t* buf = image_buffer(size);
  if (buf == nullptr) return -503;
  int32_t r = fread_chk(path, buf, 0, static_cast<uint32_t>(size), 0);
  if (r != 0) return r;
  take_buffer(buf, size, out);
  return 0;
}

void file_release(loaded_file* file) {
  file_unmap(&file->view);
  *file = loaded_file{};
}
