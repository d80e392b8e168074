/*
 * Opens the PDF, loads the page, draws it at the clamped width and encodes a JPEG; the first
 * failing step's error is returned.
 */
#include "pdf/page_image.h"

#include <algorithm>

#include "core/jpeg.h"
#include "pdf/engine_document.h"
#include "pdf/page_render.h"

namespace qm::pdf {

// Example: 10 becomes 64, and 5000 becomes 4000.
int clamp_image_width(std::int32_t width) { return std::clamp(width, kMinImageWidth, kMaxImageWidth); }

Result<std::string> page_image_body(const std::string& path, std::uint16_t page, std::int32_t width) {
  QM_TRY(document, open_document(path));
  QM_TRY(loaded, load_page(document, page));
  QM_TRY(image, render_page_image(loaded, clamp_image_width(width)));
  return encode_jpeg(image, kPageImageQuality);
}

}  // namespace qm::pdf
