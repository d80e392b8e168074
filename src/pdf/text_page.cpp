/*
 * Loads a page's text layer through the engine and keeps the handle in a TextPageHandle owned by
 * the EngineTextPage.
 */
#include "pdf/text_page.h"

namespace qm::pdf {

std::optional<EngineTextPage> EngineTextPage::load(const EnginePage& page) {
  FPDF_TEXTPAGE text = engine().FPDFText_LoadPage(page.handle());
  if (!text) return std::nullopt;
  return EngineTextPage(text);
}

int EngineTextPage::count_chars() const { return engine().FPDFText_CountChars(text_.get()); }

}  // namespace qm::pdf
