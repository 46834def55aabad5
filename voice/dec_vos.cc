#include "voice/dec_vos.h"

#include <cstring>

#include "console/errormes.h"
#include "fileio/fread_chk.h"
#include "fileio/split_path.h"
#include "platform/image_memory.h"
#include "voice/voice_bank.h"

int32_t dec_vos(char* path, char* name, uint32_t size, int32_t rate) {
  if (std::strlen(name) > 12) return -102;
  uint8_t* image = image_alloc(size);
  if (image == nullptr) return -503;

  std::strcat(path, name);
  if (errormes(fread_chk(path, image, 0, size, 0), "fread_chk") != 0) {
    image_free(image, size);
    return -1;
  }
  // A name of at most 12 characters cannot make the split fail.
  split_path(name, nullptr, name, nullptr);

  int32_t result = vos_extract(image, size, name, path, rate);
  image_free(image, size);
  return result;
}
