#pragma once
// Work split over the processor's cores: the large walks of an open (reading
// the index, sorting the titles), of a filter keystroke and of Find run side
// by side on the program's workers, threads made once that live as long as
// the program. Making threads for every call costs little on a quiet machine
// but much on a busy one: each new thread must first be scheduled, and the
// call waits for the slowest of them.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sched.h>

namespace qel {

// The count of cores stands in this header, as RunOnNewThreads does: the ZIP
// engine libraries use them and link nothing of the platform library.
namespace detail {
// The whole cores a CPU quota of `quota` every `period` allows, at least
// one; 0 when there is no quota (a quota of 0 or less, or no period).
inline size_t CoresOfQuota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return size_t(std::max<long long>(1, (quota + period - 1) / period));
}

// The cores a control group's "cpu.max" text allows ("150000 100000": two;
// "max 100000": no limit, 0); 0 as well for text that is not of that form.
inline size_t CoresOfCpuMax(std::string_view text) {
  long long quota = 0, period = 0;
  const char *p = text.data(), *end = text.data() + text.size();
  auto number = [&](long long &v) {
    while (p < end && *p == ' ') ++p;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc()) return false;
    p = next;
    return true;
  };
  if (!number(quota) || !number(period)) return 0;
  return CoresOfQuota(quota, period);
}

// The first line of a small system file; empty when it cannot be read.
inline std::string FirstLineOf(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// The CPU quota, in whole cores, of the control group this program is in
// (version 2 "cpu.max", else version 1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us"); 0 when there is none.
inline size_t ControlGroupCores() {
  // The group's own folder, else the root of the hierarchy (inside a
  // container the group is usually mounted as the root).
  std::string v2 = "/", v1 = "/";
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && controllers.empty()) v2 = path;
    if (("," + controllers + ",").find(",cpu,") != std::string::npos) v1 = path;
  }
  auto number = [](const std::string &text) {
    long long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  for (const std::string &folder : {v2, std::string("/")})
    if (const size_t cores = CoresOfCpuMax(FirstLineOf("/sys/fs/cgroup" + folder + "/cpu.max"))) return cores;
  for (const std::string &folder : {v1, std::string("/")}) {
    const std::string base = "/sys/fs/cgroup/cpu" + folder;
    if (const size_t cores = CoresOfQuota(number(FirstLineOf(base + "/cpu.cfs_quota_us")),
                                          number(FirstLineOf(base + "/cpu.cfs_period_us"))))
      return cores;
  }
  return 0;
}

// The cores this program may use: those its CPU affinity names, no more
// than a CPU quota of its control group allows (a container limited to two
// cores gains nothing from eight threads, and a busy one loses).
inline size_t UsableCores() {
  size_t cores = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cores = size_t(CPU_COUNT(&set));
  const size_t quota = ControlGroupCores();
  return quota != 0 ? std::min(cores, quota) : cores;
}
} // namespace detail

// The number of threads large walks use: the cores this program may use
// (decided once), at most eight.
inline size_t ParallelWorkers() {
  static const size_t workers = std::clamp<size_t>(detail::UsableCores(), 1, 8);
  return workers;
}

namespace detail {
// Takes the next i of [0, n) in turn until none is left; each failure is
// kept by its i.
template <typename Work>
void TakeTurns(std::atomic<size_t> &next, size_t n, const Work &work, std::vector<std::exception_ptr> &failures) {
  for (size_t i = next++; i < n; i = next++) {
    try {
      work(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  }
}

inline void RethrowFirst(const std::vector<std::exception_ptr> &failures) {
  for (const std::exception_ptr &f : failures)
    if (f) std::rethrow_exception(f);
}

// Runs `take()` on this thread and on up to `helpers` of the program's
// workers that are free, and returns once every worker that joined is done
// with it. A call made while the workers serve another call (from another
// thread, or from inside a piece of work) runs on this thread alone.
void ShareWithWorkers(size_t helpers, void (*take)(void *), void *context);
} // namespace detail

// Runs `work(i)` for every i in [0, n), on up to `workers` threads (this one
// among them) that take the next i in turn; the first failure goes on to the
// caller once all are done. The threads besides this one are the program's
// workers: a worker that is not free in time takes no part, and the call
// never waits for one that has not begun.
template <typename Work>
void RunInParallel(size_t n, size_t workers, const Work &work) {
  std::vector<std::exception_ptr> failures(n);
  std::atomic<size_t> next{0};
  struct Context {
    std::atomic<size_t> &next;
    size_t n;
    const Work &work;
    std::vector<std::exception_ptr> &failures;
  } context{next, n, work, failures};
  const size_t helpers = std::min(n, workers) > 1 ? std::min(n, workers) - 1 : 0;
  if (helpers == 0) {
    detail::TakeTurns(next, n, work, failures);
  } else {
    detail::ShareWithWorkers(
        helpers,
        [](void *c) {
          auto *ctx = static_cast<Context *>(c);
          detail::TakeTurns(ctx->next, ctx->n, ctx->work, ctx->failures);
        },
        &context);
  }
  detail::RethrowFirst(failures);
}

// Runs `task` on one of the program's workers, later; calls of RunInParallel
// come first. A failure of the task is dropped.
void RunInBackground(std::function<void()> task);

// The same as RunInParallel on threads made for this call: for code outside
// the program's own libraries (the ZIP engines), which keeps no threads
// between calls.
template <typename Work>
void RunOnNewThreads(size_t n, size_t workers, const Work &work) {
  std::vector<std::exception_ptr> failures(n);
  std::atomic<size_t> next{0};
  auto worker = [&] { detail::TakeTurns(next, n, work, failures); };
  std::vector<std::thread> threads;
  const size_t extra = std::min(n, workers) > 0 ? std::min(n, workers) - 1 : 0;
  threads.reserve(extra);
  try {
    for (size_t k = 0; k < extra; ++k) threads.emplace_back(worker);
  } catch (...) {
    // Fewer threads to be had: the others take the work.
  }
  worker();
  for (std::thread &t : threads) t.join();
  detail::RethrowFirst(failures);
}

} // namespace qel
