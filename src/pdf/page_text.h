#pragma once
// A page's text in the engine's order with one box per character.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rect.h"

namespace qm::pdf {

struct CharBox {
  std::uint64_t offset = 0;  // byte offset of the character's first byte in PageText::text
  std::optional<Rect> rect;  // absent for white space and characters without a usable box
};

struct PageText {
  std::string text;            // UTF-8
  std::vector<CharBox> chars;  // exactly one per character of `text`, in order
};

}  // namespace qm::pdf
