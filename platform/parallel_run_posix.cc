#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/parallel_run.h"

namespace {

constexpr long k_thread_cap = 16;

struct shared {
  void (*job)(void*, size_t);
  void* ctx;
  size_t count;
  std::atomic<size_t> next{0};
};

void* worker(void* p) {
  shared* s = static_cast<shared*>(p);
  for (size_t i; (i = s->next.fetch_add(1)) < s->count;) s->job(s->ctx, i);
  return nullptr;
}

}  // namespace

void parallel_run(size_t count, void (*job)(void* ctx, size_t i), void* ctx) {
  shared s{job, ctx, count};
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (cores > k_thread_cap) cores = k_thread_cap;
  size_t helpers = cores > 1 ? static_cast<size_t>(cores - 1) : 0;
  if (helpers > count - (count != 0)) helpers = count - (count != 0);
  pthread_t t[k_thread_cap];
  size_t started = 0;
  while (started < helpers && pthread_create(&t[started], nullptr, worker, &s) == 0) ++started;
  worker(&s);
  for (size_t k = 0; k < started; ++k) pthread_join(t[k], nullptr);
}
