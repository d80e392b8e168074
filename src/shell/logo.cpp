#include "shell/logo.h"

#include <algorithm>
#include <cmath>

namespace qm::shell {

namespace {

struct Color {
  double r, g, b;
};

struct Shape {
  double x0, y0, x1, y1, radius;  // in units of the icon's side
  Color color;
};

bool inside(const Shape& s, double x, double y) {
  if (x < s.x0 || x > s.x1 || y < s.y0 || y > s.y1) return false;
  const double cx = std::clamp(x, s.x0 + s.radius, s.x1 - s.radius);
  const double cy = std::clamp(y, s.y0 + s.radius, s.y1 - s.radius);
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= s.radius * s.radius;
}

}  // namespace

std::vector<std::uint8_t> draw_logo(int size) {
  // Back to front; each later shape covers the earlier ones.
  static const Shape shapes[] = {
      {0.02, 0.02, 0.98, 0.98, 0.20, {0.11, 0.12, 0.15}},  // dark rounded square
      {0.24, 0.14, 0.76, 0.86, 0.04, {1.00, 1.00, 1.00}},  // the page
      {0.32, 0.25, 0.68, 0.31, 0.00, {0.62, 0.64, 0.67}},  // text line
      {0.32, 0.37, 0.60, 0.43, 0.00, {0.62, 0.64, 0.67}},  // text line
      {0.32, 0.50, 0.68, 0.59, 0.00, {0.02, 0.02, 0.02}},  // redaction bar
      {0.48, 0.70, 0.68, 0.76, 0.00, {0.85, 0.19, 0.15}},  // stamp bar
  };
  constexpr int kSamples = 4;  // per axis, for smooth edges
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) / size;
          const double y = (py + (sy + 0.5) / kSamples) / size;
          const Shape* top = nullptr;
          for (const Shape& s : shapes) {
            if (inside(s, x, y)) top = &s;
          }
          if (!top) continue;
          r += top->color.r;
          g += top->color.g;
          b += top->color.b;
          a += 1;
        }
      }
      std::uint8_t* p = &out[(static_cast<std::size_t>(py) * size + px) * 4];
      // Colour averaged over the covered samples, coverage as alpha (straight alpha).
      const double n = kSamples * kSamples;
      p[0] = a ? static_cast<std::uint8_t>(std::lround(255 * r / a)) : 0;
      p[1] = a ? static_cast<std::uint8_t>(std::lround(255 * g / a)) : 0;
      p[2] = a ? static_cast<std::uint8_t>(std::lround(255 * b / a)) : 0;
      p[3] = static_cast<std::uint8_t>(std::lround(255 * a / n));
    }
  }
  return out;
}

}  // namespace qm::shell
