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
// The copied page must show the object block by block: a part of it is judged where it lies,
// never against the rest of a region that may be as large as the page.
constexpr int kBlock = 8;
// Pixels of a block that may show the object otherwise than the redacted page did, each next to
// a part that shows plainly: the anti-aliased edge where something else meets it. A fixed
// number, so that no part of the object larger than this goes missing whatever the region's
// size.
constexpr int kEdgePixels = 2;
// A pixel of the object under the copied page's own ink still counts as shown when the object
// shows plainly this few steps from it along the object's own pixels: a stroke of other text
// across a translucent mark, which the eye reads across. A part farther than this from anything
// shown plainly, or a mark of its own beside one that shows, is lost under the ink.
constexpr int kAcrossInk = 3;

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

std::size_t index(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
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

// How the copied page shows one pixel of the region.
enum class Shown : std::uint8_t {
  Unchanged,      // the object changed nothing there on the redacted page
  Plainly,        // as the reviewer saw it, and as strongly
  UnderOtherInk,  // painted as it was over a ground of nearly its own colour
  Otherwise,      // covered, drawn in another ink or strength, or missing
};

Shown judge(const Rgb& wr, const Rgb& br, const Rgb& wp, const Rgb& bp) {
  // The object must stand out from what lies under it as strongly as it did for the reviewer:
  // short by no more than noise, and a faint mark by no more than half.
  const int contrast = distance(wr, br);
  if (contrast <= kEffect) return Shown::Unchanged;
  const bool plain = contrast - distance(wp, bp) <= std::min(kNoise, contrast / 2);
  if (distance(br, bp) <= kNoise) return distance(wr, wp) <= kNoise && plain ? Shown::Plainly : Shown::Otherwise;
  if (!one_paint(wr, br, wp, bp)) return Shown::Otherwise;
  return plain ? Shown::Plainly : Shown::UnderOtherInk;
}

// For each pixel the object changed, how many steps through pixels it changed lead to one shown
// plainly (0 for those, kFar for none within `reach`): what lies near a part that shows, along
// the object itself, not across a gap to another of its marks.
constexpr std::uint8_t kFar = 255;

std::vector<std::uint8_t> steps_to_plain(const std::vector<Shown>& shown, int width, int height, int reach) {
  std::vector<std::uint8_t> steps(shown.size(), kFar);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == Shown::Plainly) steps[i] = 0;
  }
  for (int step = 1; step <= reach; ++step) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t i = index(x, y, width);
        if (steps[i] != kFar || shown[i] == Shown::Unchanged) continue;
        bool reached = false;
        for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1) && !reached; ++ny) {
          for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1) && !reached; ++nx) {
            reached = steps[index(nx, ny, width)] == step - 1;
          }
        }
        if (reached) steps[i] = static_cast<std::uint8_t>(step);
      }
    }
  }
  return steps;
}

}  // namespace

bool shows_what_was_hidden(const RegionPixels& r, const RegionPixels& p, int width, int height) {
  if (width <= 0 || height <= 0) return true;
  if (!inside(r.with, r.x, r.y, width, height) || !inside(r.without, r.x, r.y, width, height) ||
      !inside(p.with, p.x, p.y, width, height) || !inside(p.without, p.x, p.y, width, height)) {
    return false;
  }
  std::vector<Shown> shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      shown[index(x, y, width)] = judge(at(*r.with, r.x + x, r.y + y), at(*r.without, r.x + x, r.y + y),
                                        at(*p.with, p.x + x, p.y + y), at(*p.without, p.x + x, p.y + y));
    }
  }
  // Every block in which the object changed anything is judged, however little: a translucent
  // mark over other text still shows between the letters; a word on a ground of its own colour
  // does not, nor does a detail of a few pixels painted out in a region as large as the page.
  const std::vector<std::uint8_t> steps = steps_to_plain(shown, width, height, kAcrossInk);
  const int blocks_x = (width + kBlock - 1) / kBlock, blocks_y = (height + kBlock - 1) / kBlock;
  std::vector<int> missing(static_cast<std::size_t>(blocks_x) * static_cast<std::size_t>(blocks_y), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Shown s = shown[index(x, y, width)];
      if (s == Shown::Unchanged || s == Shown::Plainly) continue;
      const std::uint8_t to_plain = steps[index(x, y, width)];
      if (s == Shown::UnderOtherInk && to_plain <= kAcrossInk) continue;
      // Missing with nothing shown next to it, it is a mark lost whole, not an edge drawn
      // otherwise: a secret thin enough to change only a pixel or two in each block.
      if (to_plain > 1) return false;
      if (++missing[index(x / kBlock, y / kBlock, blocks_x)] > kEdgePixels) return false;
    }
  }
  return true;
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
