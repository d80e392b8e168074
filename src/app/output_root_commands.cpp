// Reading and choosing the folder productions go into.

#include "app/args.h"
#include "app/output_root.h"
#include "app/store_commands.h"
#include "core/path_text.h"
#include "core/text.h"
#include "state/store.h"

namespace qm {

void output_root_command(CommandMessage& msg, Store& store) { msg.reply.text(ensure_output_root(store)); }

void set_output_root_command(CommandMessage& msg, Store& store) {
  Result<std::string> path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  // The system would read such a path cut at the NUL and make another folder; refused before
  // anything is stored, so the folder in force stays.
  if (holds_nul(*path)) return msg.reply.error(std::string(kNulInOutputRootText));
  {
    Store::Guard guard = store.lock();
    // Blank means "back to the default folder"; anything else is kept exactly as typed,
    // blanks included, since the user may really have such a folder.
    if (trim_unicode(*path).empty()) {
      guard->output_root.reset();
    } else {
      guard->output_root = std::move(*path);
    }
  }
  store.save();
  msg.reply.text(ensure_output_root(store));
}

}  // namespace qm
