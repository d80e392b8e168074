#pragma once
// A source page without redactions, copied into the output document.

#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::produce {

// Imports page `index` of `source` at the end of `output`, flattens it for print and removes
// every annotation that remains; gives the page, loaded and ready for stamping.
Result<pdf::EnginePage> copy_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index);

}  // namespace qm::produce
