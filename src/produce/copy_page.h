#pragma once
// A source page without redactions, copied into the output document.

#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::produce {

// Appends to `output` a page that shows page `index` of `source` with its annotations
// flattened for print, and holds nothing of the source page but what it shows: no
// annotations, actions, metadata or other page data. Gives the page, loaded and ready for
// stamping.
Result<pdf::EnginePage> copy_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index);

}  // namespace qm::produce
