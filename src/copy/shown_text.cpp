#include "copy/shown_text.h"

#include <algorithm>
#include <cstdlib>

namespace qm::copy {

namespace {

// The same threshold under which the engine's pixels count as unchanged.
constexpr int kEffect = 8;
// A contrast a reader sees without looking for it: ink a quarter of the way from its ground.
constexpr int kPlain = 64;
// Of a character's cell (its font's whole height, its advance wide), at least this share of
// pixels is ink in any glyph a reader can make out, and at least one pixel.
constexpr int kInkPerHundred = 2;

int distance_at(const Pixels& a, const Pixels& b, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + x) * 3;
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgb[at + c]) - int(b.rgb[at + c])));
  return d;
}

bool same_grid(const Pixels& a, const Pixels& b) {
  return a.width == b.width && a.height == b.height && a.rgb.size() == b.rgb.size() &&
         a.rgb.size() == static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3;
}

}  // namespace

bool shows_unseen_text(const Pixels& rw, const Pixels& rb, const Pixels& pw, const Pixels& pb,
                       const std::vector<CellPixels>& cells) {
  if (!same_grid(rw, rb) || !same_grid(rw, pw) || !same_grid(rw, pb)) return cells.empty();
  for (const CellPixels& cell : cells) {
    const int x0 = std::max(0, cell.x0), y0 = std::max(0, cell.y0);
    const int x1 = std::min(rw.width, cell.x1), y1 = std::min(rw.height, cell.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    bool seen_on_redacted = false;
    long long plain = 0;
    for (int y = y0; y < y1 && !seen_on_redacted; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (distance_at(rw, rb, x, y) > kEffect) {
          seen_on_redacted = true;
          break;
        }
        if (distance_at(pw, pb, x, y) > kPlain) ++plain;
      }
    }
    // Where the redacted page showed the character, its pixels are judged as any ink is.
    if (seen_on_redacted) continue;
    const long long area = static_cast<long long>(x1 - x0) * (y1 - y0);
    if (plain < 1 || plain * 100 < area * kInkPerHundred) return false;
  }
  return true;
}

}  // namespace qm::copy
