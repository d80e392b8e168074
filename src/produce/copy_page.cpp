#include "produce/copy_page.h"

#include "produce/engine_handles.h"

namespace qm::produce {

namespace {

constexpr int kFlattenForPrint = 1;
constexpr int kFlattenSuccess = 1;

}  // namespace

Result<pdf::EnginePage> copy_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index) {
  const pdf::Engine& eng = pdf::engine();
  const int at = output.page_count();
  const int pages[] = {index};
  if (!eng.FPDF_ImportPagesByIndex(output.handle(), source.handle(), pages, 1, at)) {
    return fail(engine_failure_text());
  }
  QM_TRY(page, pdf::load_page(output, at));

  if (eng.FPDFPage_Flatten(page.handle(), kFlattenForPrint) == kFlattenSuccess) {
    // A failed regeneration leaves the page unflattened and is not an error. The page is
    // loaded again either way: flattening empties the loaded page's annotation list, and
    // annotations it did not flatten must still be found and removed below.
    eng.FPDFPage_GenerateContent(page.handle());
    { pdf::EnginePage closed = std::move(page); }
    QM_TRY(reloaded, pdf::load_page(output, at));
    page = std::move(reloaded);
  }

  // Last first, so that the indexes of those still to go stay put.
  for (int count = eng.FPDFPage_GetAnnotCount(page.handle()); count > 0;) {
    AnnotationHandle annotation(eng.FPDFPage_GetAnnot(page.handle(), count - 1));
    if (!annotation.get()) return fail(engine_failure_text());
    const int at_index = eng.FPDFPage_GetAnnotIndex(page.handle(), annotation.get());
    if (at_index < 0) return fail(engine_failure_text());
    if (!eng.FPDFPage_RemoveAnnot(page.handle(), at_index)) return fail(engine_failure_text());
    if (!eng.FPDFPage_GenerateContent(page.handle())) return fail(engine_failure_text());
    const int left = eng.FPDFPage_GetAnnotCount(page.handle());
    // A removal that does not shrink the list would loop for ever and leave the annotation.
    if (left >= count) return fail(engine_failure_text());
    count = left;
  }
  return page;
}

}  // namespace qm::produce
