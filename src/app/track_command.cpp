// Usage events reported by the page.

#include "app/args.h"
#include "app/store_commands.h"
#include "telemetry/usage.h"

namespace qm {

void track_command(CommandMessage& msg, Store& store) {
  Result<std::string> event = arg_string(msg, "event");
  if (!event.ok()) return msg.reply.error(event.error());
  Result<std::optional<json::Value>> props = arg_optional_map(msg, "props");
  if (!props.ok()) return msg.reply.error(props.error());
  // Counting never fails the command and gives nothing back.
  track_event(store, *event, *props);
  msg.reply.null();
}

}  // namespace qm
