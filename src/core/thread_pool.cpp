/*
 * Runs posted jobs on a fixed number of threads that share one mutex-guarded deque. `post` queues
 * a job and wakes one worker; a worker takes jobs in FIFO order and runs each outside the lock.
 * The destructor sets `stopping_`, wakes all workers and joins them. A worker exits only when the
 * queue is empty, so jobs posted before destruction still run.
 */
#include "core/thread_pool.h"

namespace qm {

ThreadPool::ThreadPool(std::size_t threads) {
  // A request for zero threads still gets one, so posted jobs always have a worker.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The queue can be empty here only once `stopping_` is set.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace qm
