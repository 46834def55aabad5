// The side-by-side runner counts the cores this process may run on, not the
// machine's: pinned to some (taskset, a container's CPU set) it starts no
// more threads than those, which would only take turns.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/parallel_run.h"

namespace {

struct seen {
  std::vector<pthread_t> thread;
  std::vector<std::atomic<int>> runs;
  explicit seen(size_t n) : thread(n), runs(n) {}
};

void note(void* ctx, size_t i) {
  seen& s = *static_cast<seen*>(ctx);
  s.thread[i] = pthread_self();
  s.runs[i].fetch_add(1);
  usleep(1000);  // long enough that any other thread started gets its turn
}

TEST(ParallelRun, StartsNoMoreThreadsThanTheCoresThisProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cores;
  for (int k = 0; k < CPU_SETSIZE; ++k) {
    if (CPU_ISSET(k, &all)) cores.push_back(k);
  }
  for (size_t allowed : {size_t{1}, size_t{2}}) {
    if (cores.size() < allowed) continue;
    SCOPED_TRACE(allowed);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t k = 0; k < allowed; ++k) CPU_SET(cores[k], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    seen s(64);
    parallel_run(s.runs.size(), note, &s);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    std::vector<pthread_t> threads;
    for (size_t i = 0; i < s.runs.size(); ++i) {
      EXPECT_EQ(s.runs[i].load(), 1) << "job " << i;
      bool known = false;
      for (pthread_t t : threads) known = known || pthread_equal(t, s.thread[i]);
      if (!known) threads.push_back(s.thread[i]);
    }
    EXPECT_LE(threads.size(), allowed);
    if (allowed == 1) {
      EXPECT_TRUE(pthread_equal(threads.at(0), pthread_self()));
    }
  }
}

}  // namespace
