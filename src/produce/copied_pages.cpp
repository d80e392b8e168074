#include "produce/copied_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/text_page.h"
#include "produce/engine_handles.h"

namespace qm::produce {

// Saved without its encryption, so that only the engine's reading of the password matters.
constexpr pdf::FPDF_DWORD kRemoveSecurity = 3;

namespace {

// The bounds of the centres of the page's characters in page space, as the engine lays them
// out; none when it has none or cannot tell.
std::optional<Box> text_centres(pdf::EngineDocument& source, int index) {
  Result<pdf::EnginePage> page = pdf::load_page(source, index);
  if (!page.ok()) return std::nullopt;
  std::optional<pdf::EngineTextPage> text = pdf::EngineTextPage::load(*page);
  if (!text) return std::nullopt;
  std::optional<Box> bounds;
  const int count = text->count_chars();
  for (int i = 0; i < count; ++i) {
    pdf::FS_RECTF box{};
    if (!pdf::engine().FPDFText_GetLooseCharBox(text->handle(), i, &box)) continue;
    const double x = (static_cast<double>(box.left) + box.right) / 2;
    const double y = (static_cast<double>(box.top) + box.bottom) / 2;
    const Box centre{x, y, x, y};
    bounds = bounds ? bounds->united(centre) : centre;
  }
  return bounds;
}

}  // namespace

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
  // Text a page carries outside what it shows matters only where another page hides something.
  if (any_box) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (!pages[i].redacted) pages[i].text_centres = text_centres(source, static_cast<int>(i));
    }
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
