/*
 * Builds line rectangles for a byte range of one page's text. A binary search finds the first
 * character at or after `start`, then each boxed character either grows the last rectangle, when
 * same_line accepts it, or starts a new one.
 */
#include "pdf/span_rects.h"

#include <algorithm>
#include <cmath>

namespace qm::pdf {

Rect union_rect(const Rect& a, const Rect& b) {
  const float x = std::fmin(a.x, b.x);
  const float y = std::fmin(a.y, b.y);
  const float right = std::fmax(a.x + a.w, b.x + b.w);
  const float bottom = std::fmax(a.y + a.h, b.y + b.h);
  return Rect{x, y, right - x, bottom - y};
}

namespace {

bool same_line(const Rect& line, const Rect& box) {
  // The last rectangle may already have grown through earlier unions, so its height can exceed the
  // box's. Example: a line with centre 105 and height 10, and a box with centre 107 and height 8,
  // give 5 > 2, so they are on the same line.
  const float half = std::fmax(line.h, box.h) * 0.5f;
  return half > std::fabs((line.y + line.h * 0.5f) - (box.y + box.h * 0.5f));
}

}  // namespace

std::vector<Rect> span_line_rects(const PageText& text, std::uint64_t start, std::uint64_t end) {
  std::vector<Rect> lines;
  // Entries are in ascending offset order: the span's entries are one contiguous run.
  auto it = std::lower_bound(text.chars.begin(), text.chars.end(), start,
                             [](const CharBox& c, std::uint64_t offset) { return c.offset < offset; });
  for (; it != text.chars.end() && it->offset < end; ++it) {
    if (!it->rect) continue;
    if (!lines.empty() && same_line(lines.back(), *it->rect)) {
      lines.back() = union_rect(lines.back(), *it->rect);
    } else {
      lines.push_back(*it->rect);
    }
  }
  return lines;
}

}  // namespace qm::pdf
