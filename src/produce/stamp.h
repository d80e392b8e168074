#pragma once
// One line of text stamped onto a page being built: a Bates number or the legend.

#include <cstdint>
#include <string>

#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::produce {

struct StampParams {
  std::string text;                   // UTF-8, never empty here
  std::string position;               // position code, read by bytes
  float size = 0;                     // font size in points
  float margin = 0;                   // points from the nearest page edges
  std::uint32_t colour = 0xFF000000;  // red in the lowest byte, then green, blue, alpha
};

// Writes the line at its position on the page as displayed, turned with the page's rotation
// so that it reads left to right. On failure the page gets no part of the stamp.
Result<void> stamp_text(pdf::EngineDocument& document, pdf::EnginePage& page, pdf::FPDF_FONT font,
                        const StampParams& stamp);

}  // namespace qm::produce
