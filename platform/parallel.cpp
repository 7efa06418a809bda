#include "platform/parallel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace qel {

namespace {

// The program's workers: one fewer than ParallelWorkers, as the thread that
// shares a call works on it too. Made at the first call and never ended, so
// no call waits for a thread to be made or to end.
class WorkerPool {
public:
  static WorkerPool &instance() {
    // Never destroyed: the workers may still wait on it while the program ends.
    static WorkerPool *pool = new WorkerPool;
    return *pool;
  }

  void share(size_t helpers, void (*take)(void *), void *context) {
    size_t seats = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      startLocked();
      if (!busy_ && !threads_.empty()) {
        busy_ = true;
        take_ = take;
        context_ = context;
        seats = openSeats_ = std::min(helpers, threads_.size());
      }
    }
    if (seats == 0) {
      take(context);
      return;
    }
    for (size_t k = 0; k < seats; ++k) wake_.notify_one();
    // This thread works too: when no worker is free in time it does all.
    take(context);
    std::unique_lock<std::mutex> lock(mutex_);
    openSeats_ = 0;  // from now on no worker joins
    left_.wait(lock, [&] { return inside_ == 0; });
    busy_ = false;
    take_ = nullptr;
    context_ = nullptr;
  }

  void post(std::function<void()> task) {
    bool inline_ = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      startLocked();
      if (threads_.empty())
        inline_ = true;
      else
        background_.push_back(std::move(task));
    }
    if (inline_) {
      runQuietly(task);
      return;
    }
    wake_.notify_one();
  }

private:
  WorkerPool() = default;

  static void runQuietly(const std::function<void()> &task) {
    try {
      task();
    } catch (...) {
    }
  }

  void startLocked() {
    if (started_) return;
    started_ = true;
    const size_t count = ParallelWorkers() - 1;
    for (size_t k = 0; k < count; ++k) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error &) {
        break;  // fewer workers to be had: the callers take the work
      }
    }
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return openSeats_ > 0 || !background_.empty(); });
      if (openSeats_ > 0) {
        --openSeats_;
        ++inside_;
        void (*take)(void *) = take_;
        void *context = context_;
        lock.unlock();
        take(context);
        lock.lock();
        if (--inside_ == 0) left_.notify_all();
      } else {
        std::function<void()> task = std::move(background_.front());
        background_.pop_front();
        lock.unlock();
        runQuietly(task);
        task = nullptr;  // its captures go before the lock is taken again
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a seat opened or a task came
  std::condition_variable left_;  // the last worker left the shared call
  bool started_ = false;
  std::vector<std::thread> threads_;
  // The call being shared: its work, the workers that may still join it and
  // those working on it.
  bool busy_ = false;
  void (*take_)(void *) = nullptr;
  void *context_ = nullptr;
  size_t openSeats_ = 0;
  size_t inside_ = 0;
  std::deque<std::function<void()>> background_;
};

} // namespace

namespace detail {
void ShareWithWorkers(size_t helpers, void (*take)(void *), void *context) {
  WorkerPool::instance().share(helpers, take, context);
}
} // namespace detail

void RunInBackground(std::function<void()> task) { WorkerPool::instance().post(std::move(task)); }

} // namespace qel
