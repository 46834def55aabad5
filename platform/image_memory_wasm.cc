// The reused input buffer in the web page: a heap block. Wasm memory never
// shrinks, so the block is given back before a larger one is taken: the
// allocator reuses the room and the page's peak stays one file's size.
//
// The allocator asks the memory for room in one request per block, and a
// request cannot reach 2 GiB (its count is a signed 32-bit number). A block
// that large is made room for first in steps of 1 GiB, taken and given back:
// the allocator keeps freed room at its end for the next block.
#include <cstdint>
#include <cstdlib>

#include "platform/image_memory.h"

namespace {

uint8_t* g_block = nullptr;
uint64_t g_capacity = 0;

constexpr size_t k_step = size_t{1} << 30;

void* take(size_t size) {
  void* p = std::malloc(size);
  if (p != nullptr || size < k_step) return p;
  void* steps[4] = {};
  int n = 0;
  for (size_t left = size; left > 0 && n < 4; ++n) {
    size_t s = left < k_step ? left : k_step;
    steps[n] = std::malloc(s);
    if (steps[n] == nullptr) break;
    left -= s;
  }
  for (int k = n; k-- > 0;) std::free(steps[k]);
  return std::malloc(size);
}

}  // namespace

uint8_t* image_buffer(uint64_t size) {
  if (size == 0) return nullptr;
  if (size <= g_capacity) return g_block;
  image_buffer_release();
  if (size > SIZE_MAX) return nullptr;
  g_block = static_cast<uint8_t*>(take(static_cast<size_t>(size)));
  g_capacity = g_block != nullptr ? size : 0;
  return g_block;
}

void image_buffer_release() {
  std::free(g_block);
  g_block = nullptr;
  g_capacity = 0;
}
