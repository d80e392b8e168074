#pragma once
// What one page of a document shows and carries under a region, and what changes there
// between two documents that differ only in objects made to draw nothing: the pixels the
// engine draws, and the characters it reads (invisible, covered and clipped text too, which a
// copy would carry although no pixel shows it).

#include <vector>

#include "copy/content_scan.h"
#include "copy/engine_view.h"
#include "core/result.h"

namespace qm::copy {

struct ViewChange {
  bool ink = false;
  Box ink_region;         // page space: the bounds of the pixels that changed
  std::vector<Box> text;  // page space: the boxes of the characters that only the first view reads
  bool any() const { return ink || !text.empty(); }
  Box region() const;  // everything that changed
};

// Which of the two a comparison looks at.
struct Compared {
  bool ink = true;
  bool text = true;
};

// What page `page` (display matrix `display`) of `with` shows or carries within `region`
// (page space) that it does not in `without`. Pixels are compared at `scale` pixels per
// point, in tiles for a large region. Fails when the engine cannot draw or read either.
Result<ViewChange> view_change(EngineView& with, EngineView& without, int page, const Matrix& display,
                               const Box& region, double scale, Compared compared = {});

}  // namespace qm::copy
