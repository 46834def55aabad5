#include <pthread.h>
#include <sched.h>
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

// The cores this process may run on: a process pinned to some of them (by
// taskset, or a container's CPU set) gains nothing from more threads, which
// would only take turns. The online count where the mask cannot be had.
long usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return sysconf(_SC_NPROCESSORS_ONLN);
}

}  // namespace

void parallel_run(size_t count, void (*job)(void* ctx, size_t i), void* ctx) {
  shared s{job, ctx, count};
  long cores = usable_cores();
  if (cores > k_thread_cap) cores = k_thread_cap;
  size_t helpers = cores > 1 ? static_cast<size_t>(cores - 1) : 0;
  if (helpers > count - (count != 0)) helpers = count - (count != 0);
  pthread_t t[k_thread_cap];
  size_t started = 0;
  while (started < helpers && pthread_create(&t[started], nullptr, worker, &s) == 0) ++started;
  worker(&s);
  for (size_t k = 0; k < started; ++k) pthread_join(t[k], nullptr);
}
