/*
 * Computes a stamp's baseline start from its position code, the displayed page size and the text
 * width, and converts points to a 20-per-point device grid, cut toward zero for coordinates and
 * rounded for extents.
 */
#include "produce/stamp_geometry.h"

#include <cmath>

#include "produce/saturate.h"

namespace qm::produce {

namespace {

constexpr float kDeviceScale = 20.0f;

}  // namespace

StampPoint stamp_point(std::string_view position, float page_width, float page_height, float text_width, float size,
                       float margin) {
  StampPoint point;
  char horizontal = position.size() >= 2 ? position[1] : '\0';
  if (horizontal == 'c') {
    // Centred on the page: a 100-point line on a 612-point page starts at x = 256.
    point.x = (page_width - text_width) * 0.5f;
  } else if (horizontal == 'l') {
    point.x = margin;
  } else {
    point.x = (page_width - margin) - text_width;
  }
  if (!position.empty() && position[0] == 't') {
    // y counts down from the top edge, so a top stamp's baseline sits 0.8 × size below the margin.
    point.y = size * 0.8f + margin;
  } else {
    point.y = (page_height - margin) + size * -0.2f;
  }
  return point;
}

float estimated_stamp_width(float size, std::size_t text_bytes) {
  return 0.55f * size * static_cast<float>(text_bytes);
}

std::int32_t device_coordinate(float points) {
  return saturate_i32(std::trunc(static_cast<double>(points * kDeviceScale)));
}

std::int32_t device_extent(float points) {
  return saturate_i32(std::round(static_cast<double>(points * kDeviceScale)));
}

float rotation_angle(int rotation) {
  switch (rotation) {
    case 1:
      return 1.5707964f;
    case 2:
      return 3.1415927f;
    case 3:
      return 4.712389f;
    default:
      return 0.0f;
  }
}

}  // namespace qm::produce
