#include <windows.h>

#include "platform/image_memory.h"

namespace {

uint8_t* g_block = nullptr;
uint64_t g_capacity = 0;

}  // namespace

// VirtualAlloc rather than the heap: a large block goes back to the system
// whole when a larger file needs the room.
uint8_t* image_buffer(uint64_t size) {
  if (size == 0) return nullptr;
  if (size <= g_capacity) return g_block;
  image_buffer_release();
  if (size > SIZE_MAX) return nullptr;
  g_block = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  g_capacity = g_block != nullptr ? size : 0;
  return g_block;
}

void image_buffer_release() {
  if (g_block != nullptr) VirtualFree(g_block, 0, MEM_RELEASE);
  g_block = nullptr;
  g_capacity = 0;
}
