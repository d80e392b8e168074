#include "copy/copied_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "copy/hidden_text.h"

namespace qm::copy {

// Saved without its encryption, so that only the engine's reading of the password matters.
constexpr pdf::FPDF_DWORD kRemoveSecurity = 3;

Result<CopyPlan> plan_copies_for(pdf::EngineDocument& source, std::vector<PageRedactions> pages) {
  bool any_copied = false, any_box = false;
  for (const PageRedactions& p : pages) {
    any_copied = any_copied || !p.redacted;
    any_box = any_box || (p.redacted && !p.boxes.empty());
  }
  if (!any_copied) {
    CopyPlan plan;
    plan.picture.assign(pages.size(), false);
    plan.reasons.assign(pages.size(), PictureReason::None);
    return plan;
  }
  if (any_box) {
    const std::vector<bool> hidden = carries_hidden_redacted_text(source, pages);
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].hidden_redacted_text = hidden[i];
  }
  std::string bytes;
  QM_TRY_VOID(source.save_copy(
      [&bytes](const std::uint8_t* data, std::size_t size) -> Result<void> {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return {};
      },
      kRemoveSecurity));
  return plan_page_copies(bytes, pages);
}

Result<CopyPlan> plan_copies(pdf::EngineDocument& source, const std::vector<bool>& redacted) {
  return plan_copies_for(source, whole_page_redactions(redacted));
}

}  // namespace qm::copy
