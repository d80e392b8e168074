#include "copy/shown_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qm::copy {

namespace {

// Two pixels whose channels differ by up to this show the same thing (edges drawn a little
// differently over other backgrounds).
constexpr int kNoise = 24;
// One page drawn with and without an object: any difference beyond this is the object's, even
// a faint one, since everything else is drawn alike.
constexpr int kEffect = 8;
// Blocks in which the copied page must show most of what the object changed on the redacted one.
constexpr int kBlock = 8;
// A block is judged when the object changed at least this many of its pixels.
constexpr int kBlockJudged = 4;
// Pixels that may fail without the region failing: anti-aliased edges, per thousand of the
// pixels the object changed, and a few more.
constexpr int kSlackPerThousand = 5;
constexpr int kSlackPixels = 2;

struct Rgb {
  int r, g, b;
};

Rgb at(const Pixels& p, int x, int y) {
  const std::uint8_t* px = p.rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 3;
  return {px[0], px[1], px[2]};
}

int distance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

bool inside(const Pixels* p, int x, int y, int w, int h) {
  return p && x >= 0 && y >= 0 && x + w <= p->width && y + h <= p->height &&
         p->rgb.size() == static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height) * 3;
}

// Whether one paint of some colour and opacity over the two backgrounds gives the two
// results: then w1 - w2 = k (b1 - b2) for one k in [0, 1] (k is what the paint lets through).
bool one_paint(const Rgb& w1, const Rgb& b1, const Rgb& w2, const Rgb& b2) {
  const double dw[3] = {double(w1.r - w2.r), double(w1.g - w2.g), double(w1.b - w2.b)};
  const double db[3] = {double(b1.r - b2.r), double(b1.g - b2.g), double(b1.b - b2.b)};
  const double dd = db[0] * db[0] + db[1] * db[1] + db[2] * db[2];
  double k = dd > 0 ? (dw[0] * db[0] + dw[1] * db[1] + dw[2] * db[2]) / dd : 0;
  k = std::clamp(k, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) {
    if (std::abs(dw[c] - k * db[c]) > kNoise) return false;
  }
  return true;
}

}  // namespace

bool shows_what_was_hidden(const RegionPixels& r, const RegionPixels& p, int width, int height) {
  if (width <= 0 || height <= 0) return true;
  if (!inside(r.with, r.x, r.y, width, height) || !inside(r.without, r.x, r.y, width, height) ||
      !inside(p.with, p.x, p.y, width, height) || !inside(p.without, p.x, p.y, width, height)) {
    return false;
  }
  const int blocks_x = (width + kBlock - 1) / kBlock, blocks_y = (height + kBlock - 1) / kBlock;
  std::vector<int> changed(static_cast<std::size_t>(blocks_x) * blocks_y, 0);
  std::vector<int> seen(changed.size(), 0);
  long long failed = 0, changed_total = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb wr = at(*r.with, r.x + x, r.y + y), br = at(*r.without, r.x + x, r.y + y);
      const Rgb wp = at(*p.with, p.x + x, p.y + y), bp = at(*p.without, p.x + x, p.y + y);
      const bool effect_r = distance(wr, br) > kEffect;
      const bool effect_p = distance(wp, bp) > kEffect;
      // Where the object changed nothing on the redacted page, the copied page may show more.
      if (!effect_r) continue;
      if (distance(br, bp) <= kNoise) {
        // Same background: the object must look the same.
        if (distance(wr, wp) > kNoise) ++failed;
      } else if (!one_paint(wr, br, wp, bp)) {
        ++failed;
      }
      ++changed_total;
      const std::size_t block = static_cast<std::size_t>(y / kBlock) * blocks_x + x / kBlock;
      ++changed[block];
      if (effect_p) ++seen[block];
    }
  }
  // What the object changed on the redacted page must mostly show on the copied one, block by
  // block: a translucent mark over other text still shows between the letters; a word under
  // a ground of its own colour does not.
  for (int by = 0; by < blocks_y; ++by) {
    for (int bx = 0; bx < blocks_x; ++bx) {
      const std::size_t block = static_cast<std::size_t>(by) * blocks_x + bx;
      if (changed[block] >= kBlockJudged && 2 * seen[block] < changed[block]) failed += changed[block] - seen[block];
    }
  }
  return failed <= kSlackPixels + changed_total * kSlackPerThousand / 1000;
}

bool differs(const Pixels& with, const Pixels& without, int bounds[4]) {
  bounds[0] = with.width;
  bounds[1] = with.height;
  bounds[2] = bounds[3] = 0;
  if (with.width != without.width || with.height != without.height || with.rgb.size() != without.rgb.size()) {
    bounds[0] = bounds[1] = 0;
    bounds[2] = with.width;
    bounds[3] = with.height;
    return true;
  }
  bool any = false;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (distance(at(with, x, y), at(without, x, y)) <= kEffect) continue;
      any = true;
      bounds[0] = std::min(bounds[0], x);
      bounds[1] = std::min(bounds[1], y);
      bounds[2] = std::max(bounds[2], x + 1);
      bounds[3] = std::max(bounds[3], y + 1);
    }
  }
  return any;
}

}  // namespace qm::copy
