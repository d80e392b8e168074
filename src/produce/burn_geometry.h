#pragma once
// The arithmetic of burning redactions into a page picture. All of it is in 32-bit floats,
// in the order written, because the painted pixels must be exactly the ones the user marked
// with the fixed one-pixel overlap.

#include <cstdint>
#include <optional>

#include "core/rect.h"
#include "core/rgb_image.h"

namespace qm::produce {

inline constexpr int kBurnInJpegQuality = 85;

// The job's resolution limited to 100..600 dots per inch.
float effective_resolution(std::uint16_t dpi);

// round(W / 72 * resolution), halves away from zero, saturating to the signed 32-bit range,
// not-a-number giving 0.
std::int32_t target_pixel_width(float page_width, float resolution);

// Columns [x0, x1) and rows [y0, y1) blackened for one rectangle; empty when x1 <= x0 or
// y1 <= y0.
struct PixelBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return y0 >= y1 || x1 <= x0; }
};

PixelBox pixel_box(const Rect& rect, std::uint32_t image_width, std::uint32_t image_height);

// Paints the box black.
void paint_box(RgbImage& image, const PixelBox& box);

// Where and how large a redaction's reason is written, in page points (origin bottom left).
struct LabelStart {
  float usable_width = 0;  // room for the text: rectangle width less 4 points
  float size = 0;          // starting font size, 4..9 points
};

// Nothing when the first rectangle leaves less than 8 points of usable width.
std::optional<LabelStart> label_start(const Rect& first, float page_width, float page_height);

// The size after fitting the measured width into the usable width; nothing when it would be
// below 4 points. Unchanged when the text fits.
std::optional<float> fitted_label_size(float size, float usable_width, float text_width);

// The width assumed when the engine cannot measure: 0.55 x size per character.
float estimated_label_width(float size, std::size_t characters);

// The baseline start of the reason on the first rectangle.
struct LabelOrigin {
  float x = 0;
  float y = 0;
};
LabelOrigin label_origin(const Rect& first, float page_width, float page_height, float size);

}  // namespace qm::produce
