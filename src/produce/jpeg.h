#pragma once
// JPEG encoding of page pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "pdf/page_render.h"

namespace qm::produce {

using pdf::RgbImage;

// Baseline JPEG with 4:2:0 chroma subsampling. A failure gives the encoder's error text.
Result<std::string> encode_jpeg(const RgbImage& image, int quality);

}  // namespace qm::produce
