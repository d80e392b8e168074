/*
 * Runs command tasks on one thread pool and blocking work on a larger one. Each spawned task is
 * given an id, and any exception it throws becomes a call of its fault handler with that id.
 */
#include "app/runtime.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "core/text.h"

namespace qm {

namespace {
// hardware_concurrency may report 0, so the floor is 2. With 8 cores there are 8 task threads and
// max(8, 16) = 16 blocking threads; with 0 there are 2 task threads and 8 blocking threads.
std::size_t task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

Runtime::Runtime() : tasks_(task_threads()), blocking_(std::max<std::size_t>(8, task_threads() * 2)) {}

Runtime& Runtime::global() {
  // Never destroyed: detached tasks may still run while static objects are torn down.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

std::string Runtime::fault_text(std::uint64_t id, const std::string* message) {
  if (!message) return "task " + std::to_string(id) + " panicked";
  return "task " + std::to_string(id) + " panicked with message " + debug_quote(*message);
}

void Runtime::spawn(std::function<void()> task, std::function<void(std::uint64_t, const std::string*)> on_fault) {
  // Ids are handed out in the order spawn is called, and are taken before posting, so the fault
  // text names this task.
  const std::uint64_t id = next_id_.fetch_add(1);
  tasks_.post([id, task = std::move(task), on_fault = std::move(on_fault)]() mutable {
    try {
      task();
    } catch (const std::exception& e) {
      const std::string message = e.what();
      on_fault(id, &message);
    } catch (...) {
      on_fault(id, nullptr);
    }
  });
}

}  // namespace qm
