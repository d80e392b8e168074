#pragma once
// Drawing a page into an RGB image.

#include "core/result.h"
#include "core/rgb_image.h"
#include "pdf/engine_document.h"

namespace qm::pdf {

using qm::RgbImage;

// Draws the page as displayed (its own rotation applied) on opaque white, `width` pixels
// wide and as high as the page's proportions give, with annotations and, for a document with
// an interactive form, the fields' appearances. A raster that would exceed kMaxRasterPixels
// or kMaxRasterSide is drawn at the largest smaller width that fits, so the image can be
// narrower than asked. Fails with the library error "Unknown" when no bitmap can be made and
// "ImageError" when the engine's buffer is short.
Result<RgbImage> render_page_image(const EnginePage& page, int width);

}  // namespace qm::pdf
