#pragma once
// A source page with redactions, replaced by a picture of itself with the marked areas
// painted black and the reasons written on them.

#include <string>
#include <vector>

#include "core/result.h"
#include "pdf/engine_document.h"
#include "pdf/engine_handle.h"
#include "pdf/page_render.h"
#include "produce/job.h"

namespace qm::produce {

// The burned page picture: the source page's size in points and its JPEG.
struct BurnedPicture {
  float width = 0;
  float height = 0;
  std::string jpeg;
};

// The drawn page with its redactions painted, before encoding.
struct DrawnPage {
  float width = 0;
  float height = 0;
  pdf::RgbImage image;
};

// Draws page `index` of `source` at `resolution` dots per inch (lowered to the raster bound of
// the engine access for huge pages) and paints every rectangle of `redactions` black with a
// one-pixel overlap.
Result<DrawnPage> draw_redacted_page(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution);

// Encodes the drawn page as a JPEG of quality 85. Needs no engine call.
Result<BurnedPicture> encode_picture(const DrawnPage& drawn);

// Both of the above.
Result<BurnedPicture> burned_picture(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution);

// Puts a page of the picture's size into `output` before page `at` (at the end when `at` is
// negative), filled by the picture, with each redaction's trimmed reason written in white on
// its first rectangle when it fits.
Result<pdf::EnginePage> place_burned_page(pdf::EngineDocument& output, const BurnedPicture& picture,
                                          const std::vector<const Redaction*>& redactions, pdf::FPDF_FONT bold_font,
                                          int at = -1);

// Both steps for one page.
Result<pdf::EnginePage> burn_in_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution,
                                     pdf::FPDF_FONT bold_font);

// A text object of `output` (on no page yet) holding `text` in `font` at `size` points.
Result<pdf::PageObject> redaction_label_object(pdf::EngineDocument& output, std::string_view text, pdf::FPDF_FONT font,
                                               float size);

}  // namespace qm::produce
