#pragma once
// Whether a copied page shows, plainly, the characters of an object that a box covered on a
// redacted page where no pixel of them showed: text drawn invisibly, under a bar or a white-out,
// in a tint next to its ground or in an empty clip. The copy would carry those characters as
// text, so the copied page may keep them only where it shows each of them in ink a reader sees.

#include <vector>

#include "copy/engine_view.h"

namespace qm::copy {

// One character's cell on the judging grid: pixels [x0, x1) x [y0, y1).
struct CellPixels {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// For each cell of `cells` on which `redacted_with` and `redacted_without` (the redacted page
// with and without the object) do not differ, whether `copied_with` and `copied_without` (the
// copied page) differ there plainly: enough pixels of the cell changed by a contrast a reader
// sees. All four pictures share one grid. False when some such cell is not shown.
bool shows_unseen_text(const Pixels& redacted_with, const Pixels& redacted_without, const Pixels& copied_with,
                       const Pixels& copied_without, const std::vector<CellPixels>& cells);

}  // namespace qm::copy
