#pragma once
// The engine's text layer of one loaded page, closed with its owner.

#include <optional>

#include "pdf/engine_document.h"
#include "pdf/engine_handle.h"

namespace qm::pdf {

class EngineTextPage {
 public:
  // None when the engine cannot load the page's text.
  static std::optional<EngineTextPage> load(const EnginePage& page);

  FPDF_TEXTPAGE handle() const { return text_.get(); }
  // FPDFText_CountChars: the number of characters, possibly negative on failure.
  int count_chars() const;

 private:
  explicit EngineTextPage(FPDF_TEXTPAGE text) : text_(text) {}
  TextPageHandle text_;
};

}  // namespace qm::pdf
