// The reused input buffer in the web page: a heap block. Wasm memory never
// shrinks, so the block is given back before a larger one is taken: the
// allocator reuses the room and the page's peak stays one file's size.
#include <cstdint>
#include <cstdlib>

#include "platform/image_memory.h"

namespace {

uint8_t* g_block = nullptr;
uint64_t g_capacity = 0;

}  // namespace

uint8_t* image_buffer(uint64_t size) {
  if (size == 0) return nullptr;
  if (size <= g_capacity) return g_block;
  image_buffer_release();
  if (size > SIZE_MAX) return nullptr;
  g_block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  g_capacity = g_block != nullptr ? size : 0;
  return g_block;
}

void image_buffer_release() {
  std::free(g_block);
  g_block = nullptr;
  g_capacity = 0;
}
