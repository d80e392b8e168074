#pragma once
// One page as a JPEG for the page viewer.

#include <cstdint>
#include <string>

#include "core/result.h"

namespace qm::pdf {

constexpr int kMinImageWidth = 64;
constexpr int kMaxImageWidth = 4000;
constexpr int kPageImageQuality = 82;

// The asked width held to kMinImageWidth..kMaxImageWidth.
int clamp_image_width(std::int32_t width);

// The JPEG file of page `page` of the PDF at `path`, drawn at the clamped width (narrower
// only when the page's proportions would exceed the raster bound).
Result<std::string> page_image_body(const std::string& path, std::uint16_t page, std::int32_t width);

}  // namespace qm::pdf
