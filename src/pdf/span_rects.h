#pragma once
// Rectangles covering a run of a page's characters, merged line by line.

#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "pdf/page_text.h"

namespace qm::pdf {

// The smallest rectangle holding both; a coordinate that is not a number yields to the other.
Rect union_rect(const Rect& a, const Rect& b);

// The boxes of the characters starting in the byte range [start, end) of `text`, in text
// order; each box joins the last rectangle when it lies on the same line (half the larger
// height exceeds the distance of the vertical centres), else starts a new one. Characters
// without a box contribute nothing.
std::vector<Rect> span_line_rects(const PageText& text, std::uint64_t start, std::uint64_t end);

}  // namespace qm::pdf
