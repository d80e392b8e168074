/*
 * Builds the application's one command table and routes every dispatch through it. Entries with a
 * store function run on the caller's thread against the Store. Entries with only a document
 * function, which are the document commands and `produce`, run as tasks.
 */
#include "app/commands/document_commands.h"
#include "app/commands/produce_command.h"
#include "app/commands/scan_command.h"
#include "app/dispatcher.h"
#include "app/store_commands.h"

namespace qm {

// Every command of the application. A name missing here answers "Command {} not found".
const Dispatcher& app_dispatcher() {
  // A function-local static, so the table is built once, on first use, even when several threads
  // dispatch at the same moment.
  static const Dispatcher dispatcher(std::vector<CommandSpec>{
      doc_info_command(),
      page_words_command(),
      page_image_command(),
      sample_pdf_command(),
      scan_command(),
      {"track", track_command, {}},
      {"history", history_command, {}},
      {"output_root", output_root_command, {}},
      {"set_settings", set_settings_command, {}},
      {"set_output_root", set_output_root_command, {}},
      {"forget_production", forget_production_command, {}},
      {"settings", settings_command, {}},
      {"rating_offer", rating_offer_command, {}},
      {"rate_app", rate_app_command, {}},
      {"produce", {}, produce_command},
  });
  return dispatcher;
}

}  // namespace qm
