#pragma once
// Pixel grids over regions of page space, for the engine to draw a region on: a region too
// large for one picture is cut into tiles at the same resolution, never drawn coarser, so
// that a small detail of a large region is judged as finely as that of a small one.

#include <vector>

#include "copy/content_scan.h"

namespace qm::copy {

// Page space scaled by a resolution, y downwards, over one tile of a region.
struct Grid {
  Matrix to_device;
  int width = 0;
  int height = 0;
};

// The tiles that cover `region` at `scale` pixels per point, each at most `max_pixels`
// pixels, in rows from the top. A region of no area gives one tile of one pixel.
std::vector<Grid> tiles_over(const Box& region, double scale, double max_pixels);

// The page-space box of pixels [x0, x1) x [y0, y1) of a grid.
Box page_box(const Grid& grid, const int bounds[4]);

}  // namespace qm::copy
