#include "produce/copied_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "produce/engine_text.h"

namespace qm::produce {

// Saved without its encryption, so that only the engine's reading of the password matters.
constexpr pdf::FPDF_DWORD kRemoveSecurity = 3;

Result<CopyPlan> plan_copies(const pdf::EngineDocument& source, const std::vector<bool>& redacted) {
  if (std::find(redacted.begin(), redacted.end(), false) == redacted.end()) {
    return CopyPlan{{}, {}, std::vector<bool>(redacted.size(), false)};
  }
  std::string bytes;
  QM_TRY_VOID(source.save_copy(
      [&bytes](const std::uint8_t* data, std::size_t size) -> Result<void> {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return {};
      },
      kRemoveSecurity));
  return plan_page_copies(bytes, redacted);
}

Result<std::optional<pdf::EngineDocument>> import_copied_pages(pdf::EngineDocument& output, const CopyPlan& plan) {
  if (plan.copied.empty()) return std::optional<pdf::EngineDocument>();
  QM_TRY(clean, pdf::open_memory_document(plan.clean_pdf));
  std::vector<int> all(plan.copied.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  if (!pdf::engine().FPDF_ImportPagesByIndex(output.handle(), clean.handle(), all.data(),
                                             static_cast<unsigned long>(all.size()), 0)) {
    return fail(engine_failure_text());
  }
  return std::optional<pdf::EngineDocument>(std::move(clean));
}

}  // namespace qm::produce
