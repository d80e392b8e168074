#pragma once
// PageText values laid out like a monospaced page: each character one cell wide, each line
// feed starting the next line. White space gets no box, as from the engine.

#include <string>
#include <string_view>

#include "core/text.h"
#include "pdf/page_text.h"

namespace qm::detect::test {

inline constexpr float kCellW = 0.01f;
inline constexpr float kLineH = 0.02f;
inline constexpr float kCharH = 0.015f;

inline pdf::PageText layout_page(std::string_view text) {
  pdf::PageText page;
  page.text = std::string(text);
  int column = 0;
  int line = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead;
    if (len > 1) {
      c = lead & (0xFF >> (len + 1));
      for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    pdf::CharBox box;
    box.offset = i;
    if (!is_unicode_white_space(c)) {
      box.rect = Rect{column * kCellW, line * kLineH, kCellW, kCharH};
    }
    page.chars.push_back(box);
    if (c == U'\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
    i += len;
  }
  return page;
}

}  // namespace qm::detect::test
