/*
 * Computes page raster sizes from a wanted width. When a size exceeds the pixel or side bound, it
 * estimates a smaller width and steps it down until the raster fits.
 */
#include "pdf/raster_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::pdf {

namespace {

bool fits(RasterSize size) {
  // Sizes the engine refuses anyway (empty or negative) allocate nothing.
  if (size.width <= 0 || size.height <= 0) return true;
  return size.width <= kMaxRasterSide && size.height <= kMaxRasterSide &&
         static_cast<std::int64_t>(size.width) * size.height <= kMaxRasterPixels;
}

}  // namespace

int round_to_i32(float value) {
  if (std::isnan(value)) return 0;
  // Rounding in double keeps large floats exact; 2.5 gives 3 and -2.5 gives -3.
  const double rounded = std::round(static_cast<double>(value));
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

RasterSize raster_size(float page_w, float page_h, int width) {
  const float scale = static_cast<float>(width) / page_w;
  return {round_to_i32(page_w * scale), round_to_i32(page_h * scale)};
}

int bounded_raster_width(float page_w, float page_h, int width) {
  const RasterSize asked = raster_size(page_w, page_h, width);
  if (fits(asked)) return width;
  const double w = asked.width;
  const double h = asked.height;
  // The square root scales the area under kMaxRasterPixels, and the side ratios keep each side
  // under kMaxRasterSide.
  double factor = std::sqrt(static_cast<double>(kMaxRasterPixels) / (w * h));
  factor = std::min({factor, kMaxRasterSide / w, kMaxRasterSide / h});
  // Example: 612 × 79200 points at 4000 wide asks for 4000 × 517647. The side ratio 0.1266 is the
  // smallest factor and gives 506, whose height of 65482 fits.
  int candidate = static_cast<int>(std::min<double>(width, std::floor(width * factor)));
  // The estimate is exact up to rounding; step down the last few pixels.
  while (candidate >= 1 && !fits(raster_size(page_w, page_h, candidate))) --candidate;
  return std::max(candidate, 0);
}

}  // namespace qm::pdf
