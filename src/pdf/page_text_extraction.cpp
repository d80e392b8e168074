/*
 * Walks the engine's characters in order and keeps those that are Unicode scalar values. Each kept
 * character is appended to the UTF-8 text with its byte offset and, unless it is white space, a
 * box. Boxes go through a fine device grid, so they come out as fractions of the page with the
 * origin at top left.
 */
#include "pdf/page_text_extraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "pdf/engine_error.h"
#include "pdf/raster_size.h"
#include "pdf/text_page.h"

namespace qm::pdf {

namespace {

// Boxes are mapped on a device grid of 20 units per point, fine enough that a character's
// box survives the engine's whole-number device coordinates.
constexpr float kUnitsPerPoint = 20.0f;

// Rejects codes past 0x10FFFF and the UTF-16 surrogate halves, which UTF-8 cannot encode.
bool is_scalar_value(unsigned int code) { return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF); }

}  // namespace

Result<PageText> page_text_and_boxes(const EnginePage& page) {
  const Engine& eng = engine();
  std::optional<EngineTextPage> text_page = EngineTextPage::load(page);
  if (!text_page) return fail(engine_error_text(EngineError::library(LibraryError::Unknown)));

  const float width = page.width();
  const float height = page.height();
  const float device_w = width * kUnitsPerPoint;
  const float device_h = height * kUnitsPerPoint;
  // Example: a 612 × 792 point page gives a 12240 × 15840 grid.
  const int grid_w = round_to_i32(device_w);
  const int grid_h = round_to_i32(device_h);

  PageText out;
  const int count = text_page->count_chars();
  // A negative count would wrap when cast to size_t, so only a positive one reserves.
  if (count > 0) out.chars.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const unsigned int code = eng.FPDFText_GetUnicode(text_page->handle(), i);
    if (!is_scalar_value(code)) continue;
    const char32_t c = static_cast<char32_t>(code);

    CharBox entry;
    // Taken before append_utf8 runs, so it is the offset of this character's first byte.
    entry.offset = out.text.size();
    if (!is_unicode_white_space(c)) {
      FS_RECTF box{};
      if (eng.FPDFText_GetLooseCharBox(text_page->handle(), i, &box)) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The smallest x with the largest y is the box's top-left corner in page space, where y
        // grows upward; the opposite corner maps to the bottom right.
        const bool mapped = eng.FPDF_PageToDevice(page.handle(), 0, 0, grid_w, grid_h, 0, std::min(box.left, box.right),
                                                  std::max(box.top, box.bottom), &x1, &y1) &&
                            eng.FPDF_PageToDevice(page.handle(), 0, 0, grid_w, grid_h, 0, std::max(box.left, box.right),
                                                  std::min(box.top, box.bottom), &x2, &y2);
        if (mapped) {
          const float w = static_cast<float>(std::llabs(static_cast<long long>(x1) - x2)) / device_w;
          const float h = static_cast<float>(std::llabs(static_cast<long long>(y1) - y2)) / device_h;
          // A box that collapses to zero on the grid gets no rect. Example: left 72 and right 80
          // on the page above map to 1440 and 1600, giving x 0.1176 and w 0.0131.
          if (w > 0 && h > 0) {
            entry.rect = Rect{static_cast<float>(std::min(x1, x2)) / device_w,
                              static_cast<float>(std::min(y1, y2)) / device_h, w, h};
          }
        }
      }
    }
    out.chars.push_back(entry);
    append_utf8(out.text, c);
  }
  return out;
}

}  // namespace qm::pdf
