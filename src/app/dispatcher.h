#pragma once
// Matches a command message by name and runs it: store commands at once on the calling
// thread, document commands as tasks on the run time.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"

namespace qm {

// A store command receives the registered Store and answers through msg.reply before it
// returns.
using StoreCommandFn = std::function<void(CommandMessage& msg, Store& store)>;
// A document command's task: it owns the message, decodes its arguments, runs its document
// work through Runtime::run_blocking and answers. Faults it lets escape are answered with
// the run time's task-failure text.
using DocumentCommandFn = std::function<void(CommandMessage& msg)>;

struct CommandSpec {
  std::string name;
  StoreCommandFn store_command;        // set for store commands
  DocumentCommandFn document_command;  // set for document commands
};

class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandSpec> commands);

  // True when the name is a command: the message was taken and has been answered or handed
  // to its task. False: the message is left untouched and unanswered; the shell answers it
  // with not_found_text.
  bool dispatch(CommandMessage&& msg) const;

 private:
  std::vector<CommandSpec> commands_;
};

// "Command {} not found": the shell's answer to a name that is no command.
std::string not_found_text(std::string_view name);

// "state not managed for field `store` on command `{}`. ..."
std::string state_not_managed_text(std::string_view command);

// The application's command table.
const Dispatcher& app_dispatcher();

// Entry used by shells: dispatches through the application's table.
bool dispatch_command(CommandMessage&& msg);

}  // namespace qm
