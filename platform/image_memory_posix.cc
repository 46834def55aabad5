// On POSIX hosts a large buffer is a mapping of its own, aligned to 2 MiB and
// advised as huge pages: reading a CD-sized file into it then faults in a few
// hundred pages instead of hundreds of thousands, and growing it gives the
// smaller block back at once (a heap block could stay resident and raise the
// peak when the next, larger file is loaded).
#include <sys/mman.h>

#include <cstdlib>

#include "platform/image_memory.h"

namespace {

constexpr uint64_t k_huge = uint64_t{2} << 20;

uint8_t* g_block = nullptr;
uint64_t g_capacity = 0;

uint64_t round_up(uint64_t n, uint64_t to) { return (n + to - 1) / to * to; }

uint8_t* huge_block(uint64_t span) {
  // Map one huge page more than needed, then cut the mapping down to an
  // aligned run of whole huge pages.
  void* raw =
      mmap(nullptr, span + k_huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = round_up(start, k_huge);
  if (aligned > start) munmap(raw, aligned - start);
  size_t tail = (start + span + k_huge) - (aligned + span);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + span), tail);
#ifdef MADV_HUGEPAGE
  // A hint: whether the kernel takes it changes nothing but the speed.
  madvise(reinterpret_cast<void*>(aligned), span, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

uint8_t* image_buffer(uint64_t size) {
  if (size == 0) return nullptr;
  if (size <= g_capacity) return g_block;
  image_buffer_release();
  if (size > SIZE_MAX - k_huge) return nullptr;
  if (size < k_huge) {
    g_block = static_cast<uint8_t*>(std::malloc(size));
    g_capacity = g_block != nullptr ? size : 0;
  } else {
    uint64_t span = round_up(size, k_huge);
    g_block = huge_block(span);
    g_capacity = g_block != nullptr ? span : 0;
  }
  return g_block;
}

void image_buffer_release() {
  if (g_block == nullptr) return;
  if (g_capacity < k_huge) {
    std::free(g_block);
  } else {
    munmap(g_block, g_capacity);
  }
  g_block = nullptr;
  g_capacity = 0;
}
