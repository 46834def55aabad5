#include <cstdlib>

#include "platform/image_memory.h"

uint8_t* image_alloc(uint32_t size) {
  return size == 0 ? nullptr : static_cast<uint8_t*>(std::malloc(size));
}

void image_free(uint8_t* image, uint32_t /*size*/) { std::free(image); }
