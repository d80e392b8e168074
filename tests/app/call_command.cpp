#include "call_command.h"

#include <stdexcept>

#include "app/dispatcher.h"

namespace qm::test {

namespace {

class Capture : public ReplySink {
 public:
  explicit Capture(CallAnswer& out) : out_(out) {}
  void json(std::string text) override { out_ = {true, std::move(text)}; }
  void bytes(Bytes) override { out_ = {false, "unexpected bytes"}; }
  void error(std::string text) override { out_ = {false, std::move(text)}; }

 private:
  CallAnswer& out_;
};

}  // namespace

CallAnswer call(const std::shared_ptr<Store>& store, const std::string& name, const std::string& args_json) {
  CallAnswer answer{false, "no answer"};
  auto app = std::make_shared<App>();
  if (store) app->manage(store);
  auto args = json::parse(args_json);
  if (!args) throw std::invalid_argument("bad args JSON");
  CommandMessage msg{name, *args, Responder(std::make_shared<Capture>(answer)), app};
  if (!dispatch_command(std::move(msg))) return {false, "not dispatched"};
  return answer;
}

}  // namespace qm::test
