#pragma once
// The copied pages of a source document, brought into the output document.

#include <optional>
#include <vector>

#include "core/result.h"
#include "pdf/engine_document.h"
#include "produce/copy_plan.h"

namespace qm::produce {

// The copy plan of `source` (see plan_page_copies), made from the engine's own saved copy of
// it, with where the engine places the text of each page that may be copied. `pages` gives
// each page's redactions. Fails only when the engine cannot save it.
Result<CopyPlan> plan_copies_for(pdf::EngineDocument& source, std::vector<PageRedactions> pages);
// The same for pages redacted whole or not at all.
Result<CopyPlan> plan_copies(pdf::EngineDocument& source, const std::vector<bool>& redacted);

// Puts the copied pages of `plan` in front of every page of `output`, in their order, with one
// import so that objects they share are written once. Gives the opened clean document (none
// when nothing is copied), which must stay open while the output is worked on.
Result<std::optional<pdf::EngineDocument>> import_copied_pages(pdf::EngineDocument& output, const CopyPlan& plan);

}  // namespace qm::produce
