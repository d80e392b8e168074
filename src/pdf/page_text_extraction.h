#pragma once
// A page's characters in the engine's text order with one box each.

#include "core/result.h"
#include "pdf/engine_document.h"
#include "pdf/page_text.h"

namespace qm::pdf {

// The page's text as UTF-8 with one CharBox per character. Codes that are not Unicode scalar
// values are dropped without a trace; white space keeps its place but gets no box; boxes are
// fractions of the displayed page (the page's own rotation applied), origin top left. Fails
// only when the engine cannot load the page's text (the library error "Unknown").
Result<PageText> page_text_and_boxes(const EnginePage& page);

}  // namespace qm::pdf
