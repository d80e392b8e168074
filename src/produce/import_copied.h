#pragma once
// The copied pages of a source document, brought into the output document.

#include <optional>

#include "copy/copy_plan.h"
#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::produce {

// Puts the copied pages of `plan` in front of every page of `output`, in their order, with one
// import so that objects they share are written once. Gives the opened clean document (none
// when nothing is copied), which must stay open while the output is worked on.
Result<std::optional<pdf::EngineDocument>> import_copied_pages(pdf::EngineDocument& output, const copy::CopyPlan& plan);

}  // namespace qm::produce
