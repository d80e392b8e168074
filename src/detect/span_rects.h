#pragma once
// The boxes that cover a byte range of a page's text, merged line by line.

#include <cstddef>
#include <vector>

#include "core/rect.h"
#include "pdf/page_text.h"

namespace qm::detect {

// The boxes of the characters starting in [start, end), in text order, each merged into the
// previous rectangle while it lies on the same line. Characters without a box add nothing;
// a return to a line already left starts a new rectangle.
std::vector<Rect> span_rects(const pdf::PageText& page, std::size_t start, std::size_t end);

}  // namespace qm::detect
