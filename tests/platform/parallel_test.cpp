#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace qel;

namespace {
long threadId() { return long(syscall(SYS_gettid)); }
} // namespace

// Every index is worked on exactly once, whatever the count of pieces and
// of threads asked for.
TEST(RunInParallel, EveryIndexOnce) {
  const struct {
    size_t n, workers;
  } cases[] = {{0, 8}, {1, 8}, {2, 1}, {3, 8}, {64, 2}, {1000, 8}, {5, 100}};
  for (const auto &c : cases) {
    std::vector<std::atomic<int>> seen(c.n);
    RunInParallel(c.n, c.workers, [&](size_t i) { ++seen[i]; });
    for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(seen[i].load(), 1) << c.n << " " << c.workers << " " << i;
  }
}

// The threads that share the calls are the same ones call after call: no
// thread is made for a call.
TEST(RunInParallel, CallsShareTheSameWorkers) {
  std::mutex m;
  std::set<long> threads;
  for (int call = 0; call < 40; ++call) {
    RunInParallel(64, ParallelWorkers(), [&](size_t) {
      const std::lock_guard<std::mutex> lock(m);
      threads.insert(threadId());
    });
  }
  EXPECT_LE(threads.size(), ParallelWorkers());
}

// The failure of the lowest index goes to the caller once every piece was
// worked on; calls inside a piece and calls from other threads at the same
// time run to the end as well.
TEST(RunInParallel, FailuresNestedAndConcurrentCalls) {
  std::vector<std::atomic<int>> seen(100);
  try {
    RunInParallel(100, 8, [&](size_t i) {
      ++seen[i];
      if (i == 30 || i == 70) throw std::runtime_error("piece " + std::to_string(i));
    });
    ADD_FAILURE() << "no failure passed on";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "piece 30");
  }
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << i;

  auto sumOf = [](size_t n) {
    std::atomic<size_t> sum{0};
    RunInParallel(n, 8, [&](size_t i) {
      std::atomic<size_t> inner{0};
      RunInParallel(10, 8, [&](size_t k) { inner += k; });
      sum += i + inner;
    });
    return sum.load();
  };
  std::vector<std::future<size_t>> others;
  for (int t = 0; t < 4; ++t) others.push_back(std::async(std::launch::async, sumOf, size_t(200)));
  EXPECT_EQ(sumOf(300), 300 * 299 / 2 + 300 * 45);
  for (auto &f : others) EXPECT_EQ(f.get(), 200 * 199 / 2 + 200 * 45);
}

// A task handed to the workers runs on another thread while the caller goes on.
TEST(RunInBackground, RunsTheTaskOnAWorker) {
  std::promise<long> ran;
  RunInBackground([&] { ran.set_value(threadId()); });
  std::future<long> done = ran.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  if (ParallelWorkers() > 1) {
    EXPECT_NE(done.get(), threadId());
  }
}

// The workers follow the cores the program may use: its CPU affinity, and
// a CPU quota of its control group ("cpu.max": quota and period).
TEST(ParallelWorkers, FollowTheCoresTheProgramMayUse) {
  const struct {
    const char *cpuMax;
    size_t cores;  // 0: no limit
  } quotas[] = {{"max 100000", 0},    {"150000 100000", 2}, {"200000 100000", 2}, {"50000 100000", 1},
                {"100000 100000", 1}, {"0 100000", 0},      {"-1 100000", 0},     {"100000 0", 0},
                {"", 0},              {"garbage", 0},       {"800000", 0},        {"400000 100000\n", 4}};
  for (const auto &q : quotas) EXPECT_EQ(detail::CoresOfCpuMax(q.cpuMax), q.cores) << q.cpuMax;

  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_LE(detail::UsableCores(), size_t(CPU_COUNT(&all)));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const size_t restricted = detail::UsableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(restricted, 1u);
}
