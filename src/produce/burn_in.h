#pragma once
// A source page with redactions, replaced by a picture of itself with the marked areas
// painted black and the reasons written on them. The engine draws the picture and measures
// the reasons; the page itself is written by the output document (output_pdf.h).

#include <string>
#include <vector>

#include "core/result.h"
#include "pdf/engine_document.h"
#include "pdf/engine_handle.h"
#include "pdf/page_render.h"
#include "produce/job.h"
#include "produce/output_pdf.h"
#include "produce/stamp.h"

namespace qm::produce {

// The burned page picture: the source page's size in points and its JPEG of the given
// pixels.
struct BurnedPicture {
  float width = 0;
  float height = 0;
  int pixel_width = 0;
  int pixel_height = 0;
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

// What the output document needs of the picture to write its page.
PagePicture page_picture(const BurnedPicture& picture);

// Each redaction's trimmed reason, in white on its first rectangle of a burned page of
// `width` x `height` points, where it fits: laid out and measured by the engine with text
// objects of `measure` in `bold` (loaded into it), which end with the call.
Result<std::vector<PlacedStamp>> reason_labels(pdf::EngineDocument& measure, const StampFont& bold,
                                               const std::vector<const Redaction*>& redactions, float width,
                                               float height);

}  // namespace qm::produce
