/*
 * Builds the page-space bounds of a path as its points and rectangles are added, then turns them
 * into the area painting the path covers or into a narrower clip.
 */
#include "copy/graphics_state.h"

#include <algorithm>
#include <cmath>

namespace qm::copy {

void PathBounds::add_point(const Matrix& ctm, double x, double y) {
  const Box p = ctm.map(Box{x, y, x, y});
  // The first point replaces the empty starting bounds instead of being united with them.
  bounds = any ? bounds.united(p) : p;
  any = true;
}

void PathBounds::add_rect(const Matrix& ctm, const Box& r) {
  add_point(ctm, r.x0, r.y0);
  add_point(ctm, r.x1, r.y1);
  add_point(ctm, r.x0, r.y1);
  add_point(ctm, r.x1, r.y0);
  // The rectangle is kept in its own space so that clip() can map it exactly.
  rect = r;
  ++rects;
}

Box PathBounds::painted(const GraphicsState& gs, bool stroke) const {
  Box area = bounds;
  if (stroke) {
    const Matrix& m = gs.ctm;
    // The line width is scaled by the larger row sum of the matrix, with a floor of one. For
    // example, width 2 under a scale of 3 pads by 6.
    const double reach = gs.line_width * std::max(std::fabs(m.a) + std::fabs(m.b), std::fabs(m.c) + std::fabs(m.d));
    const double pad = std::max(reach, 1.0);
    area = {area.x0 - pad, area.y0 - pad, area.x1 + pad, area.y1 + pad};
  }
  return area.intersected(gs.clip);
}

void PathBounds::clip(GraphicsState& gs) const {
  // The exact rectangle is used only for a single rectangle under an axis-aligned matrix. Anything
  // else clips to the path's page bounds.
  if (rects == 1 && !other && gs.ctm.axis_aligned()) {
    gs.clip_to(gs.ctm, rect);
  } else if (any) {
    gs.clip = gs.clip.intersected(bounds);
  }
}

}  // namespace qm::copy
