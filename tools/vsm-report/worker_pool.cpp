#include "vsm-report/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

WorkerPool::WorkerPool(int threads)
    : most_threads_(static_cast<std::size_t>(std::max(1, threads))) {}

WorkerPool::~WorkerPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(waiting_);
  }
  wake_.notify_all();
  dropped.clear();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(work));
  if (waiting_.size() > idle_ && threads_.size() < most_threads_) {
    try {
      threads_.emplace_back(&WorkerPool::serve, this);
    } catch (const std::system_error&) {
      // The threads already started do the work; without one it would never be done.
      if (threads_.empty()) {
        waiting_.pop_back();
        throw;
      }
    }
  }
  wake_.notify_one();
}

void WorkerPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (stopping_) return;
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    work();
    work = nullptr;  // what it held is let go before the lock is taken again
    lock.lock();
  }
}
