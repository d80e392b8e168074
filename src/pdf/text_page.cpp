#include "pdf/text_page.h"

#include <utility>

namespace qm::pdf {

std::optional<EngineTextPage> EngineTextPage::load(const EnginePage& page) {
  FPDF_TEXTPAGE text = engine().FPDFText_LoadPage(page.handle());
  if (!text) return std::nullopt;
  return EngineTextPage(text);
}

EngineTextPage::EngineTextPage(EngineTextPage&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

EngineTextPage& EngineTextPage::operator=(EngineTextPage&& other) noexcept {
  if (this != &other) {
    if (text_) engine().FPDFText_ClosePage(text_);
    text_ = std::exchange(other.text_, nullptr);
  }
  return *this;
}

EngineTextPage::~EngineTextPage() {
  if (text_) engine().FPDFText_ClosePage(text_);
}

int EngineTextPage::count_chars() const { return engine().FPDFText_CountChars(text_); }

}  // namespace qm::pdf
