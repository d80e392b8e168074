#pragma once
// Calls one command of the application's table on a given Store, in this thread, and
// returns what it answered.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "state/store.h"

namespace qm::test {

struct CallAnswer {
  bool ok = false;
  std::string text;  // the JSON text of a success, or the error text
};

// A command handed to the dispatcher whose answer may come later, from another thread.
class PendingCall {
 public:
  struct Slot {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<CallAnswer> answer;
  };
  explicit PendingCall(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}

  // The answer when it has come.
  std::optional<CallAnswer> answer() const;
  // Waits for the answer; "no answer" when none came within the limit.
  CallAnswer wait(std::chrono::seconds limit = std::chrono::seconds(60)) const;

 private:
  std::shared_ptr<Slot> slot_;
};

// Dispatches the command and returns at once, as the dispatcher does.
PendingCall start_call(const std::shared_ptr<Store>& store, const std::string& name,
                       const std::string& args_json = "{}");

// Dispatches the command and waits for its answer.
CallAnswer call(const std::shared_ptr<Store>& store, const std::string& name, const std::string& args_json = "{}");

}  // namespace qm::test
