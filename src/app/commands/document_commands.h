#pragma once
// The document inspection commands and the sample document command, as dispatcher entries.

#include "app/dispatcher.h"

namespace qm {

CommandSpec doc_info_command();
CommandSpec page_words_command();
CommandSpec page_image_command();
CommandSpec sample_pdf_command();

}  // namespace qm
