/*
 * Opens the plan's clean copy from memory and imports its pages 0 to n-1, where n is the number of
 * copied pages, into the output in one engine call. It then hands the still-open clean document
 * back to the caller.
 */
#include "produce/import_copied.h"

#include <vector>

#include "produce/engine_text.h"

namespace qm::produce {

Result<std::optional<pdf::EngineDocument>> import_copied_pages(pdf::EngineDocument& output,
                                                               const copy::CopyPlan& plan) {
  if (plan.copied.empty()) return std::optional<pdf::EngineDocument>();
  QM_TRY(clean, pdf::open_memory_document(plan.clean_pdf));
  std::vector<int> all(plan.copied.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  // The last argument, 0, is the insertion index, which places the imported pages before the
  // output's existing pages.
  if (!pdf::engine().FPDF_ImportPagesByIndex(output.handle(), clean.handle(), all.data(),
                                             static_cast<unsigned long>(all.size()), 0)) {
    return fail(engine_failure_text());
  }
  return std::optional<pdf::EngineDocument>(std::move(clean));
}

}  // namespace qm::produce
