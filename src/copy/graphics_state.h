#pragma once
// The parts of the graphics state, and of the path being built, that decide which streams a
// page draws and where they land. Geometry only: what draws them is the page walker's.

#include <qpdf/QPDFObjectHandle.hh>

#include "copy/content_scan.h"

namespace qm::copy {

struct GraphicsState {
  Matrix ctm;
  Box clip = unbounded_box();  // bounds of the clip in force, page space
  int text_mode = 0;
  double line_width = 1;
  // The patterns painting chooses, and the Type 3 font text shows with (null when none).
  QPDFObjectHandle fill_pattern, stroke_pattern, type3;

  bool text_paints() const { return text_mode != 3 && text_mode != 7; }
  // Narrows the clip to `box`, given in the space `m` maps to the page.
  void clip_to(const Matrix& m, const Box& box) { clip = clip.intersected(m.map(box)); }
};

// The path being built, as far as what painting or clipping it covers.
struct PathBounds {
  Box bounds{0, 0, -1, -1};  // page space
  bool any = false;
  int rects = 0;
  bool other = false;  // holds anything but rectangles
  Box rect;            // the last rectangle, in the space it was given in

  void add_point(const Matrix& ctm, double x, double y);
  void add_rect(const Matrix& ctm, const Box& r);
  // The page area painting it covers, widened by the line when stroked, within the clip.
  Box painted(const GraphicsState& gs, bool stroke) const;
  // Narrows the clip of `gs` to it. A clip of another shape than one rectangle lies within
  // the path's bounds; its shape is not followed.
  void clip(GraphicsState& gs) const;
};

}  // namespace qm::copy
