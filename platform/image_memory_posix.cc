// On POSIX hosts a large image is aligned to 2 MiB and advised as huge pages,
// so that reading a CD-sized file into it faults in a few hundred pages instead
// of hundreds of thousands.
#include <sys/mman.h>

#include <cstdlib>

#include "platform/image_memory.h"

namespace {
constexpr uintptr_t k_huge = uintptr_t{2} << 20;
}

uint8_t* image_alloc(uint32_t size) {
  if (size == 0) return nullptr;
  if (size < k_huge) return static_cast<uint8_t*>(std::malloc(size));
  void* p = nullptr;
  if (posix_memalign(&p, k_huge, size) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only whole huge pages inside the block; the advice is a hint, its result
  // changes nothing.
  uintptr_t whole = (size / k_huge) * k_huge;
  madvise(p, whole, MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(p);
}

void image_free(uint8_t* image, uint32_t /*size*/) { std::free(image); }
