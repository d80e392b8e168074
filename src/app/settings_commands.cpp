// The settings dialog's commands.

#include "app/args.h"
#include "app/settings_info.h"
#include "app/store_commands.h"
#include "state/store.h"

namespace qm {

// Reads telemetry from one snapshot of the store and answers with the SettingsInfo JSON; nothing
// is changed or saved.
void settings_command(CommandMessage& msg, Store& store) {
  SettingsInfo info{SettingsInfo::offered_kinds(), store.snapshot().telemetry, QM_VERSION};
  std::string out;
  info.serialize(out);
  msg.reply.json(std::move(out));
}

void set_settings_command(CommandMessage& msg, Store& store) {
  Result<bool> telemetry = arg_bool(msg, "telemetry");
  if (!telemetry.ok()) return msg.reply.error(telemetry.error());
  {
    // The block closes the guard before store.save() runs. A bad argument has already returned
    // with an error, so nothing is changed then.
    Store::Guard guard = store.lock();
    guard->telemetry = *telemetry;
  }
  store.save();
  msg.reply.null();
}

}  // namespace qm
