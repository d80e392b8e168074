/*
 * Each call gets a shared Slot. Capture, the reply sink handed to the dispatcher, writes the one
 * answer into it under its mutex and wakes waiters, and PendingCall reads or waits on the same
 * Slot. Shared ownership keeps the Slot alive when the reply lands after the PendingCall is gone.
 */
#include "call_command.h"

#include <stdexcept>

#include "app/dispatcher.h"

namespace qm::test {

namespace {

class Capture : public ReplySink {
 public:
  explicit Capture(std::shared_ptr<PendingCall::Slot> slot) : slot_(std::move(slot)) {}
  void json(std::string text) override { put({true, std::move(text)}); }
  void bytes(Bytes) override { put({false, "unexpected bytes"}); }
  void error(std::string text) override { put({false, std::move(text)}); }

 private:
  void put(CallAnswer answer) {
    {
      std::lock_guard lock(slot_->mutex);
      slot_->answer = std::move(answer);
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    slot_->arrived.notify_all();
  }
  std::shared_ptr<PendingCall::Slot> slot_;
};

}  // namespace

std::optional<CallAnswer> PendingCall::answer() const {
  std::lock_guard lock(slot_->mutex);
  return slot_->answer;
}

CallAnswer PendingCall::wait(std::chrono::seconds limit) const {
  std::unique_lock lock(slot_->mutex);
  // The predicate makes an answer stored before the wait return at once, and it guards against
  // spurious wakeups.
  if (!slot_->arrived.wait_for(lock, limit, [this] { return slot_->answer.has_value(); })) {
    return {false, "no answer"};
  }
  return *slot_->answer;
}

PendingCall start_call(const std::shared_ptr<Store>& store, const std::string& name, const std::string& args_json) {
  auto slot = std::make_shared<PendingCall::Slot>();
  auto app = std::make_shared<App>();
  // A null store leaves the fresh App without one.
  if (store) app->manage(store);
  auto args = json::parse(args_json);
  if (!args) throw std::invalid_argument("bad args JSON");
  CommandMessage msg{name, *args, Responder(std::make_shared<Capture>(slot)), app};
  if (!dispatch_command(std::move(msg))) {
    msg.reply.error("not dispatched");  // when the dispatcher handed the message back unanswered
    std::lock_guard lock(slot->mutex);
    slot->answer = CallAnswer{false, "not dispatched"};
  }
  return PendingCall(slot);
}

CallAnswer call(const std::shared_ptr<Store>& store, const std::string& name, const std::string& args_json) {
  return start_call(store, name, args_json).wait();
}

}  // namespace qm::test
