#pragma once
// One line of text stamped onto a page being produced: a Bates number or the legend. The
// engine places it on a page of the same box and turn; the line is written into the produced
// document by qpdf (see stamp_writer.h), so that stamping a page never makes the engine
// rewrite a page's content, whose cost grows with the whole document.

#include <array>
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

// A standard font loaded into an engine document: the engine's handle measures the text, the
// name is the one the written stamp refers to.
struct StampFont {
  pdf::FPDF_FONT handle = nullptr;
  std::string name;  // "Helvetica", "Helvetica-Bold"
};

// A stamp as the engine placed it on its page, ready to be written.
struct PlacedStamp {
  std::string font;               // standard font name
  float size = 0;                 // font size in points
  std::uint32_t colour = 0;       // as in StampParams
  std::array<float, 6> matrix{};  // the text matrix in page space: a b c d e f
  std::string codes;              // the text in the font's single-byte codes
};

// Places the line at its position on the page as displayed, turned with the page's rotation
// so that it reads left to right. The text is measured with a text object of `document`, into
// which `font` was loaded; `page`, which may belong to another document, gives the box and the
// turn. Leaves the page as it was.
Result<PlacedStamp> place_stamp(pdf::EngineDocument& document, pdf::EnginePage& page, const StampFont& font,
                                const StampParams& stamp);

}  // namespace qm::produce
