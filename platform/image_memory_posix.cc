// On POSIX hosts a large image is a mapping of its own, aligned to 2 MiB and
// advised as huge pages: reading a CD-sized file into it then faults in a few
// hundred pages instead of hundreds of thousands, and releasing it gives all
// of it back at once (a heap block could stay resident and raise the peak
// when the next, larger file is loaded).
#include <sys/mman.h>

#include <cstdlib>

#include "platform/image_memory.h"

namespace {

constexpr size_t k_huge = size_t{2} << 20;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

uint8_t* image_alloc(uint32_t size) {
  if (size == 0) return nullptr;
  if (size < k_huge) return static_cast<uint8_t*>(std::malloc(size));
  // Map one huge page more than needed, then cut the mapping down to an
  // aligned run of whole huge pages.
  size_t span = round_up(size, k_huge);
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

void image_free(uint8_t* image, uint32_t size) {
  if (image == nullptr) return;
  if (size < k_huge) {
    std::free(image);
  } else {
    munmap(image, round_up(size, k_huge));
  }
}
