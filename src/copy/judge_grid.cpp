#include "copy/judge_grid.h"

#include <algorithm>
#include <cmath>

namespace qm::copy {

std::vector<Grid> tiles_over(const Box& region, double scale, double max_pixels) {
  const double s = scale > 0 && std::isfinite(scale) ? scale : 1;
  // The region's pixels, snapped outwards to whole pixels of the scaled page.
  const double left = std::floor(region.x0 * s), top = std::ceil(region.y1 * s);
  const double right = std::max(left + 1, std::ceil(region.x1 * s));
  const double bottom = std::min(top - 1, std::floor(region.y0 * s));
  // Square tiles keep both sides within bounds whatever the region's shape.
  const int side = std::max(16, static_cast<int>(std::sqrt(std::max(256.0, max_pixels))));
  std::vector<Grid> tiles;
  for (double y = top; y > bottom; y -= side) {
    const int h = static_cast<int>(std::min<double>(side, y - bottom));
    for (double x = left; x < right; x += side) {
      Grid g;
      g.to_device = {s, 0, 0, -s, -x, y};
      g.width = static_cast<int>(std::min<double>(side, right - x));
      g.height = h;
      tiles.push_back(g);
    }
  }
  return tiles;
}

Box page_box(const Grid& g, const int bounds[4]) {
  Matrix back;
  if (!g.to_device.inverse(back)) return unbounded_box();
  return back.map(Box{double(bounds[0]), double(bounds[1]), double(bounds[2]), double(bounds[3])});
}

}  // namespace qm::copy
