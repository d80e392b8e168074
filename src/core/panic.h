#pragma once
// Programming errors (broken invariants) are raised as Panic and caught at a task boundary,
// where they become the task-failure answer instead of taking the process down.

#include <stdexcept>
#include <string>

namespace qm {

class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

// Rethrows `e` when it is a Panic: code that turns a document's faults into an ordinary
// outcome must not turn a broken invariant of ours into one. Call it inside the catch block.
inline void rethrow_panic(const std::exception& e) {
  if (dynamic_cast<const Panic*>(&e)) throw;
}

// Ends the process for faults after which no state can be trusted (an abandoned lock, no
// randomness for a fresh state).
[[noreturn]] void fatal(const std::string& message);

}  // namespace qm
