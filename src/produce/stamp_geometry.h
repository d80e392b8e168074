#pragma once
// Where a stamp's baseline starts on the page as the reader sees it. 32-bit floats in the
// order written: the same settings must put a stamp on the same spot in every production.

#include <cstdint>
#include <string_view>

namespace qm::produce {

// The baseline start in points from the left and top edges of the displayed page. The code
// is read by bytes: a first byte 't' means top, anything else bottom; a second byte 'l'
// means left, 'c' centre, anything else (or none) right.
struct StampPoint {
  float x = 0;
  float y = 0;
};
StampPoint stamp_point(std::string_view position, float page_width, float page_height, float text_width, float size,
                       float margin);

// The width assumed when the engine gives no bounds: 0.55 x size per byte of UTF-8 text.
float estimated_stamp_width(float size, std::size_t text_bytes);

// A coordinate in the 20-per-point device grid: the fraction cut off toward zero, saturating,
// not-a-number giving 0.
std::int32_t device_coordinate(float points);
// A page extent in the device grid: rounded, halves away from zero, saturating.
std::int32_t device_extent(float points);

// The quarter-turn angle for a page rotation of 1, 2 or 3; 0 for every other value.
float rotation_angle(int rotation);

}  // namespace qm::produce
