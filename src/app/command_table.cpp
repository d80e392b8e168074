#include "app/dispatcher.h"
#include "detect/scan.h"
#include "pdf/document_commands.h"

namespace qm {

// Every command of the application. A name missing here answers "Command {} not found".
const Dispatcher& app_dispatcher() {
  static const Dispatcher dispatcher(std::vector<CommandSpec>{
      pdf::doc_info_command(),
      pdf::page_words_command(),
      pdf::page_image_command(),
      pdf::sample_pdf_command(),
      detect::scan_command(),
  });
  return dispatcher;
}

}  // namespace qm
