#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace qm {
namespace {

TEST(ThreadPool, RunsJobsOnAsManyThreadsAsItWasGiven) {
  constexpr int kThreads = 4;
  ThreadPool pool(kThreads);
  // Each job waits for all the others: the pool only gets past this when all four run at once.
  std::barrier all_running(kThreads);
  std::latch done(kThreads);
  std::mutex ids_mutex;
  std::set<std::thread::id> ids;
  for (int i = 0; i < kThreads; ++i) {
    pool.post([&] {
      all_running.arrive_and_wait();
      {
        std::lock_guard lock(ids_mutex);
        ids.insert(std::this_thread::get_id());
      }
      done.count_down();
    });
  }
  done.wait();
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadPool, ZeroThreadsStillRunsJobs) {
  ThreadPool pool(0);
  std::promise<void> ran;
  pool.post([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(ThreadPool, JobsQueuedAtDestructionAllRunBeforeItReturns) {
  std::atomic<int> finished{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread opener;
  {
    ThreadPool pool(2);
    // The first two jobs hold both threads, so the rest are still queued when the pool goes.
    for (int i = 0; i < 2; ++i) {
      pool.post([&, released] {
        released.wait();
        ++finished;
      });
    }
    for (int i = 0; i < 50; ++i) pool.post([&] { ++finished; });
    // Most likely after the destructor has begun; the count must hold either way.
    opener = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.set_value();
    });
  }
  opener.join();
  EXPECT_EQ(finished.load(), 52);
}

TEST(ThreadPool, JobsPostedFromManyThreadsEachRunOnce) {
  constexpr int kPosters = 8;
  constexpr int kJobs = 500;
  std::atomic<int> ran{0};
  {
    ThreadPool pool(3);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&] {
        for (int j = 0; j < kJobs; ++j) pool.post([&] { ++ran; });
      });
    }
    for (std::thread& t : posters) t.join();
  }
  EXPECT_EQ(ran.load(), kPosters * kJobs);
}

}  // namespace
}  // namespace qm
