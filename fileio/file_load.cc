#include "fileio/file_load.h"

#include "drive/drive_search.h"
#include "fileio/fread_chk.h"
#include "platform/image_memory.h"

int32_t file_load(drv_search* search, const char* path, uint64_t size, loaded_file* out) {
  if (size > 2147483647u) return -501;
  uint8_t* image = image_alloc(static_cast<uint32_t>(size));
  if (image == nullptr) return -503;
  // A file inside a disc image has no path of its own to open: the search
  // that listed it reads its extents.
  int32_t r = search != nullptr && drv_is_image(search)
                  ? drv_load_entry(search, image, size)
                  : fread_chk(path, image, 0, static_cast<uint32_t>(size), 0);
  if (r != 0) {
    image_free(image, static_cast<uint32_t>(size));
    return r;
  }
  out->data = image;
  out->size = size;
  out->held = image;
  return 0;
}

void file_release(loaded_file* file) {
  image_free(static_cast<uint8_t*>(file->held), static_cast<uint32_t>(file->size));
  *file = loaded_file{};
}
