/*
 * Checks the stamp geometry helpers against fixed numbers on a 612 by 792 page: where a
 * 50-point-wide stamp lands for each position code, how points become twentieths, which angle each
 * quarter-turn count gives, and the estimated stamp width.
 */
#include "produce/stamp_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::produce {
namespace {

TEST(StampPoint, PositionCodesReadByBytes) {
  const float W = 612, H = 792, w = 50, size = 10, margin = 18;
  // With margin 18 and width 50, right is 612 − 18 − 50 = 544 and centre is (612 − 50) / 2 = 281.
  const float right = 612 - 18 - 50, left = 18, centre = (612 - 50) * 0.5f;
  // Top is the baseline 18 + 8 = 26 down; bottom is 792 − 18 − 2 = 772.
  const float top = 26, bottom = 772;
  // Codes are read byte by byte, so "Tl", "t" and "tL" fall back to the bottom or the right as
  // listed rather than failing.
  struct Case {
    const char* code;
    float x;
    float y;
  } cases[] = {
      {"br", right, bottom},
      {"bl", left, bottom},
      {"bc", centre, bottom},
      {"tr", right, top},
      {"tl", left, top},
      {"tc", centre, top},
      {"t", right, top},
      {"b", right, bottom},
      {"", right, bottom},
      {"xl", left, bottom},
      {"Tl", left, bottom},
      {"tL", right, top},
      {"\xC3\xA9l", right, bottom},
  };
  for (const Case& c : cases) {
    StampPoint p = stamp_point(c.code, W, H, w, size, margin);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.code;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.code;
  }
  // Wider than the page on the right: starts left of the left edge, not clipped.
  EXPECT_LT(stamp_point("br", W, H, 700, size, margin).x, 0.0f);
}

TEST(DeviceCoordinate, CutsToTheTwentiethBelow) {
  // 10.07 × 20 = 201.4 is cut to 201, negatives are cut toward zero, NaN gives 0 and overflow
  // clamps to the int32 maximum.
  EXPECT_EQ(device_coordinate(10.07f), 201);  // 10.05 points
  EXPECT_EQ(device_coordinate(-10.07f), -201);
  EXPECT_EQ(device_coordinate(std::nanf("")), 0);
  EXPECT_EQ(device_coordinate(1e30f), std::numeric_limits<std::int32_t>::max());
  // 612 × 20 = 12240 exactly; extents round, so 0.025 × 20 = 0.5 gives 1.
  EXPECT_EQ(device_extent(612), 12240);
  EXPECT_EQ(device_extent(0.025f), 1);  // 0.5 rounds away from zero
}

TEST(RotationAngle, QuarterTurnsOnly) {
  EXPECT_EQ(rotation_angle(0), 0.0f);
  EXPECT_EQ(rotation_angle(1), 1.5707964f);
  EXPECT_EQ(rotation_angle(2), 3.1415927f);
  EXPECT_EQ(rotation_angle(3), 4.712389f);
  EXPECT_EQ(rotation_angle(-1), 0.0f);
  EXPECT_EQ(rotation_angle(4), 0.0f);
}

TEST(EstimatedStampWidth, CountsBytes) { EXPECT_FLOAT_EQ(estimated_stamp_width(10, 4), 22.0f); }

}  // namespace
}  // namespace qm::produce
