#include "copy/copied_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "copy/copy_plan.h"
#include "copy/hidden_text.h"
#include "pdf/engine_handle.h"

namespace qm::copy {

namespace {

// Saved without its encryption, so that only the engine's reading of the password matters.
constexpr pdf::FPDF_DWORD kRemoveSecurity = 3;
constexpr int kFormatBgra = 4;
constexpr int kDrawAnnotations = 0x01;

// The engine draws some annotations that carry no appearance of their own (a comment, a note)
// by making one the first time it draws their page, and keeps it in the document. Drawing each
// annotated page once puts those appearances where the copy finds them, so that the copied page
// shows what the reviewer saw. A page the engine cannot load is left to the planner.
void make_engine_appearances(pdf::EngineDocument& source) {
  const pdf::Engine& eng = pdf::engine();
  for (int i = 0; i < source.page_count(); ++i) {
    Result<pdf::EnginePage> page = pdf::load_page(source, i);
    if (!page.ok() || eng.FPDFPage_GetAnnotCount(page->handle()) <= 0) continue;
    pdf::Bitmap dot(eng.FPDFBitmap_CreateEx(1, 1, kFormatBgra, nullptr, 0));
    if (!dot) continue;
    eng.FPDF_RenderPageBitmap(dot.get(), page->handle(), 0, 0, 1, 1, 0, kDrawAnnotations);
  }
}

}  // namespace

Result<CopyPlan> plan_copies(pdf::EngineDocument& source, std::vector<PageRedactions> pages) {
  bool any_copied = false, any_box = false;
  for (const PageRedactions& p : pages) {
    any_copied = any_copied || !p.redacted;
    any_box = any_box || (p.redacted && !p.boxes.empty());
  }
  if (!any_copied) {
    CopyPlan plan;
    plan.reasons.assign(pages.size(), PictureReason::None);
    return plan;
  }
  if (any_box) {
    const std::vector<bool> hidden = carries_hidden_redacted_text(source, pages);
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].hidden_redacted_text = hidden[i];
  }
  make_engine_appearances(source);
  std::string bytes;
  QM_TRY_VOID(source.save_copy(
      [&bytes](const std::uint8_t* data, std::size_t size) -> Result<void> {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return {};
      },
      kRemoveSecurity));
  return plan_from_saved(bytes, pages);
}

}  // namespace qm::copy
