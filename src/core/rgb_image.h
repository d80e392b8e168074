#pragma once
// A picture in memory: what the engine draws a page into and what the JPEG encoder reads.

#include <cstdint>
#include <vector>

namespace qm {

// Rows of 3 bytes per pixel (red, green, blue), top row first, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace qm
