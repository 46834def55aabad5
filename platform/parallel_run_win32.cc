#include <windows.h>

#include "platform/parallel_run.h"

namespace {

constexpr DWORD k_thread_cap = 16;

struct shared {
  void (*job)(void*, size_t);
  void* ctx;
  size_t count;
  volatile LONG64 next;
};

DWORD WINAPI worker(LPVOID p) {
  shared* s = static_cast<shared*>(p);
  for (;;) {
    size_t i = static_cast<size_t>(InterlockedIncrement64(&s->next) - 1);
    if (i >= s->count) return 0;
    s->job(s->ctx, i);
  }
}

// The cores this process may run on (its affinity mask, within its
// processor group): pinned to one, more threads would only take turns. The
// system's count where the mask cannot be had.
DWORD usable_cores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    DWORD n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

}  // namespace

void parallel_run(size_t count, void (*job)(void* ctx, size_t i), void* ctx) {
  shared s{job, ctx, count, 0};
  DWORD cores = usable_cores();
  if (cores > k_thread_cap) cores = k_thread_cap;
  size_t helpers = cores > 1 ? cores - 1 : 0;
  if (helpers > count - (count != 0)) helpers = count - (count != 0);
  HANDLE t[k_thread_cap];
  size_t started = 0;
  while (started < helpers) {
    t[started] = CreateThread(nullptr, 0, worker, &s, 0, nullptr);
    if (t[started] == nullptr) break;
    ++started;
  }
  worker(&s);
  if (started != 0) WaitForMultipleObjects(static_cast<DWORD>(started), t, TRUE, INFINITE);
  for (size_t k = 0; k < started; ++k) CloseHandle(t[k]);
}
