#include "detect/span_rects.h"

#include <algorithm>
#include <cmath>

namespace qm::detect {

namespace {

// Same line: the vertical centres are closer than half the taller box. std::fmax and
// std::fmin take the other operand when one is not a number.
bool same_line(const Rect& a, const Rect& b) {
  const float centre_a = a.y + a.h * 0.5f;
  const float centre_b = b.y + b.h * 0.5f;
  return std::fmax(a.h, b.h) * 0.5f > std::fabs(centre_a - centre_b);
}

Rect unite(const Rect& a, const Rect& b) {
  Rect u;
  u.x = std::fmin(a.x, b.x);
  u.y = std::fmin(a.y, b.y);
  u.w = std::fmax(a.x + a.w, b.x + b.w) - u.x;
  u.h = std::fmax(a.y + a.h, b.y + b.h) - u.y;
  return u;
}

}  // namespace

std::vector<Rect> span_rects(const pdf::PageText& page, std::size_t start, std::size_t end) {
  std::vector<Rect> rects;
  // Entries are in ascending offset order, so the span's entries are one contiguous run.
  auto it = std::lower_bound(page.chars.begin(), page.chars.end(), start,
                             [](const pdf::CharBox& c, std::size_t value) { return c.offset < value; });
  for (; it != page.chars.end() && it->offset < end; ++it) {
    if (!it->rect) continue;
    if (!rects.empty() && same_line(rects.back(), *it->rect)) {
      rects.back() = unite(rects.back(), *it->rect);
    } else {
      rects.push_back(*it->rect);
    }
  }
  return rects;
}

}  // namespace qm::detect
