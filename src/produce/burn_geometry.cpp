/*
 * Turns rectangles given as page fractions into pixels, and places the reason labels.
 * effective_resolution and target_pixel_width size the render. pixel_box widens each rectangle by
 * one pixel per side and clamps it to the picture, and paint_box zeroes those RGB bytes.
 * label_start, fitted_label_size and label_origin pick the reason's size and baseline, with
 * estimated_label_width as the fallback measure.
 */
#include "produce/burn_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "produce/saturate.h"

namespace qm::produce {

namespace {

std::uint32_t saturate_u32(float value) {
  if (std::isnan(value) || value <= 0.0f) return 0;
  // 4294967296 is 2^32, so every value above 0 and below it fits the cast.
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// Example: 72 becomes 100, 1200 becomes 600.
float effective_resolution(std::uint16_t dpi) { return static_cast<float>(std::clamp<std::uint16_t>(dpi, 100, 600)); }

std::int32_t target_pixel_width(float page_width, float resolution) {
  float width = page_width / 72.0f * resolution;
  // Example: a 612-point page at 150 dpi gives 612 / 72 * 150 = 1275 pixels.
  return saturate_i32(std::round(static_cast<double>(width)));
}

PixelBox pixel_box(const Rect& r, std::uint32_t image_width, std::uint32_t image_height) {
  const float wi = static_cast<float>(image_width);
  const float hi = static_cast<float>(image_height);
  // fmax/fmin pass over a not-a-number operand, so a NaN edge falls back to the limit.
  PixelBox box;
  // Rectangles are fractions of the picture, counted from the top left. Example: x 0.25 and w 0.5
  // on 800 columns give floor(199) = 199 and ceil(601) = 601, so columns 199..600.
  box.x0 = saturate_u32(std::fmax(0.0f, std::floor(r.x * wi - 1.0f)));
  box.y0 = saturate_u32(std::fmax(0.0f, std::floor(r.y * hi - 1.0f)));
  box.x1 = saturate_u32(std::fmin(wi, std::ceil((r.x + r.w) * wi + 1.0f)));
  box.y1 = saturate_u32(std::fmin(hi, std::ceil((r.y + r.h) * hi + 1.0f)));
  return box;
}

void paint_box(RgbImage& image, const PixelBox& box) {
  if (box.empty()) return;
  // The box is limited by the picture's own size; guard against a picture smaller than the
  // dimensions the box was computed for all the same.
  const std::uint32_t x1 = std::min<std::uint32_t>(box.x1, static_cast<std::uint32_t>(image.width));
  const std::uint32_t y1 = std::min<std::uint32_t>(box.y1, static_cast<std::uint32_t>(image.height));
  if (box.x0 >= x1) return;
  // Rows are packed three bytes per pixel with no padding between them.
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  const std::size_t span = static_cast<std::size_t>(x1 - box.x0) * 3;
  for (std::uint32_t row = box.y0; row < y1; ++row) {
    std::memset(image.pixels.data() + row * stride + static_cast<std::size_t>(box.x0) * 3, 0, span);
  }
}

std::optional<LabelStart> label_start(const Rect& first, float page_width, float page_height) {
  LabelStart start;
  start.usable_width = first.w * page_width - 4.0f;
  if (8.0f > start.usable_width) return std::nullopt;
  float box_height = first.h * page_height;
  float size = 0.62f * box_height;
  if (size < 4.0f) size = 4.0f;
  if (size > 9.0f) size = 9.0f;
  start.size = size;
  return start;
}

std::optional<float> fitted_label_size(float size, float usable_width, float text_width) {
  if (!(usable_width < text_width)) return size;
  float fitted = size * usable_width / text_width;
  // Example: size 9, usable 50 and measured 75 give 6. With usable 20 the result would be 2.4, so
  // nothing is returned.
  if (!(fitted >= 4.0f)) return std::nullopt;
  return fitted;
}

float estimated_label_width(float size, std::size_t characters) {
  return 0.55f * size * static_cast<float>(characters);
}

LabelOrigin label_origin(const Rect& first, float page_width, float page_height, float size) {
  float box_height = first.h * page_height;
  LabelOrigin origin;
  origin.x = first.x * page_width + 2.0f;
  // Fractions run from the top, so the rectangle's bottom edge in page points is H - H*(y + h).
  // The size is then centred in the box and lifted by a fifth. Example: H 792, y 0.5, h 0.02 and
  // size 9 give 380.16 + 3.42 + 1.8 = 385.38.
  origin.y = page_height - page_height * (first.y + first.h) + (box_height - size) * 0.5f + size * 0.2f;
  return origin;
}

}  // namespace qm::produce
