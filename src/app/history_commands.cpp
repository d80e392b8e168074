// The production history as the page sees it, and forgetting entries of it.

#include <algorithm>

#include "app/args.h"
#include "app/report_reply.h"
#include "app/store_commands.h"
#include "state/store.h"

namespace qm {

void history_command(CommandMessage& msg, Store& store) { reply_report_list(msg.reply, store.snapshot().history); }

void forget_production_command(CommandMessage& msg, Store& store) {
  Result<std::string> folder = arg_string(msg, "folder");
  if (!folder.ok()) return msg.reply.error(folder.error());
  {
    Store::Guard guard = store.lock();
    // Byte-for-byte: a folder written differently (a trailing separator, another case) is
    // a different entry. Only the record goes; the files on disk stay.
    std::erase_if(guard->history, [&](const Report& r) { return r.folder == *folder; });
  }
  store.save();
  // Taken after the save, so a production that finished meanwhile is in the answer.
  reply_report_list(msg.reply, store.snapshot().history);
}

}  // namespace qm
