#pragma once
// The application's logo drawn as RGBA pixels: a dark rounded square holding a white page with
// two grey text lines, a black redaction bar and a short red stamp bar.

#include <cstdint>
#include <vector>

namespace qm::shell {

// size × size pixels, 4 bytes each (R, G, B, A), rows top to bottom.
std::vector<std::uint8_t> draw_logo(int size);

}  // namespace qm::shell
