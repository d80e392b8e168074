#include "copy/render_match.h"

#include <cmath>
#include <cstdlib>

#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/pdfium_api.h"

namespace qm::copy {

namespace {

// Pixels per point: 100 dpi, enough for a line of small type to cover many pixels.
constexpr double kScale = 100.0 / 72.0;
// A channel that differs by more than this differs; antialiasing of one edge stays under it.
constexpr int kChannelTolerance = 48;
// Pixels that may differ: edges drawn half a pixel apart, never a word.
constexpr std::size_t kStrayPixels = 24;

bool alike(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return false;
  std::size_t differing = 0;
  for (std::size_t at = 0; at + 2 < a.pixels.size(); at += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.pixels[at + c]) - int(b.pixels[at + c])) > kChannelTolerance) {
        if (++differing > kStrayPixels) return false;
        break;
      }
    }
  }
  return true;
}

}  // namespace

std::vector<bool> pages_look_alike(const std::string& source_pdf, const std::string& clean_pdf,
                                   const std::vector<std::pair<int, int>>& pairs) {
  std::vector<bool> out(pairs.size(), false);
  if (pairs.empty() || !pdf::bound_engine()) return out;
  auto source = pdf::open_memory_document(source_pdf);
  auto clean = pdf::open_memory_document(clean_pdf);
  if (!source.ok() || !clean.ok()) return out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    auto a = pdf::load_page(*source, pairs[i].first);
    auto b = pdf::load_page(*clean, pairs[i].second);
    if (!a.ok() || !b.ok()) continue;
    const int width = static_cast<int>(std::lround(a->width() * kScale));
    if (width <= 0 || std::lround(b->width() * kScale) != width) continue;
    auto left = pdf::render_page_image(*a, width);
    auto right = pdf::render_page_image(*b, width);
    out[i] = left.ok() && right.ok() && alike(*left, *right);
  }
  return out;
}

}  // namespace qm::copy
