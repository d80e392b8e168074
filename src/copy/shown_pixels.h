#pragma once
// Whether a copied page shows what a box hid on a redacted page, judged from the engine's
// pixels of the same object region on both pages, each drawn with and without the object on
// grids aligned through the object's own space.

#include <cstdint>

#include "copy/engine_view.h"

namespace qm::copy {

// One region as the engine drew it with the object and with the object drawing nothing.
struct RegionPixels {
  const Pixels* with = nullptr;
  const Pixels* without = nullptr;
  int x = 0;  // the region's top left pixel within both pictures
  int y = 0;
};

// True when the copied page shows, at every place of `redacted` where the object changed what
// the reviewer would have seen, the same thing as strongly: where the two pages' backgrounds
// agree the pixels agree; where they differ, the copied page's pixels are what one paint over
// two backgrounds gives (a translucent watermark over other text), standing out from their
// ground as much, except under strokes of the copied page's own ink narrow enough to read
// across. Judged in small blocks, each allowed a fixed few pixels of edge beside parts that
// show, so a cover, an ink on or near a ground of its colour, near-zero opacity or a mask over
// any part larger than that, or over a mark of its own, fails however large the region.
// `width` x `height` pixels are compared.
bool shows_what_was_hidden(const RegionPixels& redacted, const RegionPixels& copied, int width, int height);

// Whether any pixel of `with` differs clearly from `without` within the rectangle; gives the
// bounds of the differing pixels in `bounds` (x0, y0, x1, y1; exclusive ends).
bool differs(const Pixels& with, const Pixels& without, int bounds[4]);

}  // namespace qm::copy
