#include "voice/dec_vos.h"

#include <cstring>

#include "fileio/file_load.h"
#include "messages/errormes.h"
#include "platform/name_length.h"
#include "platform/new_file.h"
#include "voice/voice_bank.h"

namespace {

// A directory entry's name has no folder part, so every byte up to the last
// dot belongs to the base name, backslashes (and Shift-JIS trail bytes that
// equal one) included: cutting there would make different files write the
// same WAV names.
void cut_to_base_name(char* name) {
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
}

}  // namespace

int32_t dec_vos(drv_search* search, char* path, char* name, uint64_t size, int32_t rate) {
  // Counted as the host's narrow names count: a name in UTF-8 on Windows is as
  // long as in its code page.
  if (name_length(name) > 12) return -102;
  if (size == 0) return -503;

  std::strcat(path, name);
  // A name that holds a separator of the host ('/'; on Windows also '\\'
  // and ':', trail bytes of double-byte characters apart) is no file name
  // there: opened, it would be a path to another file, and its WAVs would be
  // written into a folder. It is a file that cannot be opened.
  if (new_file_leaf_at(name) != 0) return errormes(-201, path);
  loaded_file file;
  int32_t loaded = file_load(search, path, size, &file);
  if (loaded == -503) return -503;
  if (errormes(loaded, "fread_chk") != 0) return -1;
  cut_to_base_name(name);

  int32_t result = vos_extract(file.data, static_cast<uint32_t>(file.size), name, path, rate);
  file_release(&file);
  return result;
}
