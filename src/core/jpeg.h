#pragma once
// JPEG encoding of page pictures.

#include <string>

#include "core/result.h"
#include "core/rgb_image.h"

namespace qm {

// Baseline JPEG with 4:2:0 chroma subsampling. A failure gives the encoder's error text.
Result<std::string> encode_jpeg(const RgbImage& image, int quality);

}  // namespace qm
