#include "copy/view_change.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "copy/judge_grid.h"
#include "copy/shown_pixels.h"

namespace qm::copy {

namespace {

// Most pixels a picture holds; larger regions are drawn in tiles.
constexpr double kTilePixels = 1.0e6;

// A character told apart from others by its code and where it stands, to a hundredth of a point.
using CharKey = std::tuple<char32_t, long long, long long, long long, long long>;

CharKey key_of(const EngineChar& c) {
  auto q = [](double v) {
    // A character the engine cannot place has a box beyond any page.
    return std::isfinite(v) && std::abs(v) < 1e12 ? std::llround(v * 100) : std::numeric_limits<long long>::max();
  };
  return {c.code, q(c.cell.x0), q(c.cell.y0), q(c.cell.x1), q(c.cell.y1)};
}

}  // namespace

Box ViewChange::region() const {
  Box out = ink ? ink_region : Box{1, 1, 0, 0};
  for (const Box& b : text) out = out.empty() ? b : out.united(b);
  return out;
}

Result<ViewChange> view_change(EngineView& with, EngineView& without, int page, const Matrix& display,
                               const Box& region, double scale, Compared compared) {
  ViewChange change;
  for (const Grid& tile : compared.ink ? tiles_over(region, scale, kTilePixels) : std::vector<Grid>{}) {
    QM_TRY(a, with.render(page, display, tile.to_device, tile.width, tile.height));
    QM_TRY(b, without.render(page, display, tile.to_device, tile.width, tile.height));
    int bounds[4];
    if (!differs(a, b, bounds)) continue;
    const Box changed = page_box(tile, bounds).intersected(region);
    if (changed.empty()) continue;
    change.ink_region = change.ink ? change.ink_region.united(changed) : changed;
    change.ink = true;
  }
  if (!compared.text) return change;
  QM_TRY(shown, with.text(page));
  QM_TRY(left, without.text(page));
  std::map<CharKey, int> remaining;
  for (const EngineChar& c : *left) ++remaining[key_of(c)];
  for (const EngineChar& c : *shown) {
    if (!c.cell.touches(region)) continue;
    auto found = remaining.find(key_of(c));
    if (found != remaining.end() && found->second > 0) {
      --found->second;
      continue;
    }
    change.text.push_back(c.cell.intersected(region).empty() ? region : c.cell);
  }
  return change;
}

}  // namespace qm::copy
