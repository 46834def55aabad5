/*
 * Sends each call to the CHD reader when chd is set, else to the image file; closing also resets
 * both pointers to null.
 */
#include "disc/disc_source.h"

#include "disc/chd_image.h"
#include "platform/image_file.h"

uint64_t source_size(const disc_source& s) {
  return s.chd != nullptr ? chd_size(s.chd) : img_size(s.file);
}

int source_read(const disc_source& s, uint64_t off, void* buf, size_t n) {
  return s.chd != nullptr ? chd_read(s.chd, off, buf, n) : img_read(s.file, off, buf, n);
}

void source_close(disc_source* s) {
  if (s->chd != nullptr)
    chd_close(s->chd);
  else
    img_close(s->file);
  *s = disc_source{};
}
