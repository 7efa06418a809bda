#pragma once
// Work split over the processor's cores: the large walks of an open (reading
// the index, sorting the titles), of a filter keystroke and of Find run side
// by side on the program's workers, threads made once that live as long as
// the program. Making threads for every call costs little on a quiet machine
// but much on a busy one: each new thread must first be scheduled, and the
// call waits for the slowest of them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace qel {

// The number of threads large walks use: the cores, at most eight.
inline size_t ParallelWorkers() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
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
