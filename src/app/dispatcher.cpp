/*
 * Looks a message's name up in the command table and routes it. A document command goes to the run
 * time as a task that owns the message. A store command runs at once on the caller's thread
 * against the App's Store, or is answered with an error when no Store is registered.
 */
#include "app/dispatcher.h"

#include <memory>

#include "app/runtime.h"

namespace qm {

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string state_not_managed_text(std::string_view command) {
  return "state not managed for field `store` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

Dispatcher::Dispatcher(std::vector<CommandSpec> commands) : commands_(std::move(commands)) {}

bool Dispatcher::dispatch(CommandMessage&& msg) const {
  const CommandSpec* spec = nullptr;
  // Linear search by exact name; if two entries share a name, the first one wins.
  for (const CommandSpec& c : commands_) {
    if (c.name == msg.name) {
      spec = &c;
      break;
    }
  }
  if (!spec) return false;

  // The document function is checked first, so an entry that carries both kinds of function runs
  // as a task.
  if (spec->document_command) {
    // The task owns the message; the reply channel is shared with the fault handler so that
    // a task ended by a fault still answers exactly once.
    auto owned = std::make_shared<CommandMessage>(std::move(msg));
    DocumentCommandFn body = spec->document_command;
    Runtime::global().spawn([owned, body] { body(*owned); },
                            [owned](std::uint64_t id, const std::string* message) {
                              owned->reply.error(Runtime::fault_text(id, message));
                            });
    return true;
  }

  std::shared_ptr<Store> store = msg.app ? msg.app->store() : nullptr;
  if (!store) {
    msg.reply.error(state_not_managed_text(msg.name));
    return true;
  }
  spec->store_command(msg, *store);
  return true;
}

bool dispatch_command(CommandMessage&& msg) { return app_dispatcher().dispatch(std::move(msg)); }

}  // namespace qm
