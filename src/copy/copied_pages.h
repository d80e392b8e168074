#pragma once
// The entry point of the copy decision: which pages of a source document are copied, and the
// clean document that holds them.

#include <vector>

#include "copy/copy_plan.h"
#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::copy {

// The copy plan of `source` (see plan_page_copies), made from the engine's own saved copy of
// it, with where the engine places the text of each page that may be copied. `pages` gives
// each page's redactions. Fails only when the engine cannot save it.
Result<CopyPlan> plan_copies_for(pdf::EngineDocument& source, std::vector<PageRedactions> pages);
// The same for pages redacted whole or not at all.
Result<CopyPlan> plan_copies(pdf::EngineDocument& source, const std::vector<bool>& redacted);

}  // namespace qm::copy
