#pragma once
// The asynchronous run time of document commands: a pool for command tasks and a pool of
// blocking threads for their document work. Tasks wait for their blocking work, so the
// blocking pool is never smaller than the task pool and blocking work never waits on a task.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "core/thread_pool.h"

namespace qm {

class Runtime {
 public:
  // Created on first use and kept for the life of the process.
  static Runtime& global();

  // Starts a task; an exception escaping `task` is handed to `on_fault` with the task's
  // number and the fault's text (empty when it carries none).
  void spawn(std::function<void()> task, std::function<void(std::uint64_t id, const std::string* message)> on_fault);

  // Runs `work` on the blocking pool and waits for it; its exception is rethrown here.
  template <class F>
  auto run_blocking(F work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    auto job = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> done = job->get_future();
    blocking_.post([job] { (*job)(); });
    return done.get();
  }

  // The text of a task that ended by a fault, as the page receives it.
  static std::string fault_text(std::uint64_t id, const std::string* message);

 private:
  Runtime();
  ThreadPool tasks_;
  ThreadPool blocking_;
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace qm
