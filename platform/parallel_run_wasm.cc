// The page's worker has one thread: the jobs run in order on it.
#include "platform/parallel_run.h"

void parallel_run(size_t count, void (*job)(void* ctx, size_t i), void* ctx) {
  for (size_t i = 0; i < count; ++i) job(ctx, i);
}
