#include "produce/copy_page.h"

#include "produce/engine_handles.h"

namespace qm::produce {

namespace {

constexpr int kFlattenForPrint = 1;
constexpr int kFlattenSuccess = 1;

struct SourceFrame {
  pdf::FS_RECTF box{};
  int rotation = 0;
};

// Flattens the source page's annotations for print, in memory (the source is never saved),
// so that what they show becomes part of the page content; gives the page's box and rotation,
// which flattening leaves as they were.
Result<SourceFrame> flatten_source_page(pdf::EngineDocument& source, int index) {
  const pdf::Engine& eng = pdf::engine();
  QM_TRY(page, pdf::load_page(source, index));
  // A failed regeneration leaves the page unflattened and is not an error.
  if (eng.FPDFPage_Flatten(page.handle(), kFlattenForPrint) == kFlattenSuccess) {
    eng.FPDFPage_GenerateContent(page.handle());
  }
  SourceFrame frame;
  if (!eng.FPDF_GetPageBoundingBox(page.handle(), &frame.box)) return fail(engine_failure_text());
  frame.rotation = eng.FPDFPage_GetRotation(page.handle());
  return frame;
}

}  // namespace

// Only the page's content and the resources it draws with are carried over, as one form
// XObject on a fresh page of the same box and rotation. Importing the page itself would bring
// its whole dictionary along (its XMP metadata, page actions with their scripts, private
// application data, annotations with their comments, field values and attached files), and
// the engine writes every imported object into the output even once nothing refers to it.
Result<pdf::EnginePage> copy_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index) {
  const pdf::Engine& eng = pdf::engine();
  QM_TRY(frame, flatten_source_page(source, index));
  const pdf::FS_RECTF& box = frame.box;

  XObjectHandle content(eng.FPDF_NewXObjectFromPage(output.handle(), source.handle(), index));
  if (!content.get()) return fail(engine_failure_text());
  PageObject form(eng.FPDF_NewFormObjectFromXObject(content.get()));
  if (!form) return fail(engine_failure_text());

  const int at = output.page_count();
  {
    QM_TRY(page, output.append_page(box.right - box.left, box.top - box.bottom));
    // The form keeps the source page's coordinates, so the new page takes the same box.
    eng.FPDFPage_SetMediaBox(page.handle(), box.left, box.bottom, box.right, box.top);
    eng.FPDFPage_SetRotation(page.handle(), frame.rotation);
    eng.FPDFPage_InsertObject(page.handle(), form.release());
    if (!eng.FPDFPage_GenerateContent(page.handle())) return fail(engine_failure_text());
  }
  // Loaded again so that its size and rotation are read from the finished page.
  return pdf::load_page(output, at);
}

}  // namespace qm::produce
