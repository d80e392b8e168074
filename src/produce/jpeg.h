#pragma once
// JPEG encoding of page pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace qm::produce {

// An 8-bit RGB picture, rows top first, 3 bytes per pixel, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Baseline JPEG with 4:2:0 chroma subsampling. A failure gives the encoder's error text.
Result<std::string> encode_jpeg(const RgbImage& image, int quality);

}  // namespace qm::produce
