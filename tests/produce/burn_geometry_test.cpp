/*
 * Tests the pure geometry of burning redactions: clamping the resolution, turning page points into
 * pixel widths, mapping a page-fraction rectangle to a pixel box with a one-pixel margin, painting
 * that box black, and sizing and placing the reason label inside the rectangle. Inputs are page
 * fractions and points; outputs are pixels or points.
 */
#include "produce/burn_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::produce {
namespace {

TEST(EffectiveResolution, LimitsTo100Through600) {
  struct Case {
    std::uint16_t dpi;
    float dots;
  } cases[] = {{0, 100}, {99, 100}, {100, 100}, {200, 200}, {600, 600}, {601, 600}, {65535, 600}};
  for (const Case& c : cases) EXPECT_EQ(effective_resolution(c.dpi), c.dots) << c.dpi;
}

TEST(TargetPixelWidth, RoundsHalvesAwayAndSaturates) {
  // Pixels are points times dots over 72: 612 × 200 / 72 = 1700 and 612 × 600 / 72 = 5100.
  EXPECT_EQ(target_pixel_width(612, 200), 1700);
  EXPECT_EQ(target_pixel_width(612, 600), 5100);
  EXPECT_EQ(target_pixel_width(0.27f, 100), 0);  // 0.375 rounds down
  EXPECT_EQ(target_pixel_width(0.36f, 100), 1);  // 0.5 rounds away from zero
  // Past the int32 range the width saturates, and NaN gives 0.
  EXPECT_EQ(target_pixel_width(1e30f, 600), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(target_pixel_width(std::nanf(""), 600), 0);
}

TEST(PixelBox, MatchesTheMarkedAreaWithOnePixelOverlap) {
  struct Case {
    Rect rect;
    PixelBox box;
  } cases[] = {
      {{0.25f, 0.25f, 0.5f, 0.5f}, {424, 549, 1276, 1651}},
      // Fractions a 32-bit float cannot hold: the float results decide.
      {{0.5f, 0.5f, 0.1f, 0.1f}, {849, 1099, 1022, 1321}},
      {{0, 0, 1, 1}, {0, 0, 1700, 2200}},
      {{0.5f, 0.5f, 0, 0.1f}, {849, 1099, 851, 1321}},
      {{-0.5f, -0.5f, 0.2f, 0.2f}, {0, 0, 0, 0}},
      {{1.5f, 0.1f, 0.2f, 0.2f}, {2549, 219, 1700, 661}},
  };
  // With a 1700 × 2200 image the first case spans 425 to 1275 and 550 to 1650; the box grows one
  // pixel outward on each side with an exclusive end, giving 424..1276 and 549..1651. A zero width
  // still gives two pixels, 849..851 around 850.
  for (const Case& c : cases) {
    PixelBox box = pixel_box(c.rect, 1700, 2200);
    EXPECT_EQ(box.x0, c.box.x0);
    EXPECT_EQ(box.y0, c.box.y0);
    EXPECT_EQ(box.x1, c.box.x1);
    EXPECT_EQ(box.y1, c.box.y1);
  }
  // Off-page boxes come out empty: a negative one clamps to all zeros, and one starting at 1.5 has
  // x0 = 2549 past x1 = 1700.
  EXPECT_TRUE(pixel_box({-0.5f, -0.5f, 0.2f, 0.2f}, 1700, 2200).empty());
  EXPECT_TRUE(pixel_box({1.5f, 0.1f, 0.2f, 0.2f}, 1700, 2200).empty());
  float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(pixel_box({inf, 0, 1, 1}, 1700, 2200).empty());
  // An infinite start gives an empty box, while infinite width and height from a finite start
  // still cover pixels.
  EXPECT_FALSE(pixel_box({0, 0, inf, inf}, 1700, 2200).empty());
}

TEST(PaintBox, BlackensExactlyTheBox) {
  // Pixels are RGB, three bytes each, with rows from top to bottom.
  RgbImage image{10, 6, std::vector<std::uint8_t>(10 * 6 * 3, 255)};
  paint_box(image, {2, 1, 5, 3});
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 10; ++col) {
      // The box's ends are exclusive: columns 2 to 4 and rows 1 and 2.
      bool inside = col >= 2 && col < 5 && row >= 1 && row < 3;
      const std::uint8_t* p = &image.pixels[(row * 10 + col) * 3];
      EXPECT_EQ(p[0] == 0 && p[1] == 0 && p[2] == 0, inside) << row << "," << col;
      EXPECT_EQ(p[0] == 255 && p[1] == 255 && p[2] == 255, !inside) << row << "," << col;
    }
  }
}

TEST(LabelStart, NeedsEightPointsOfUsableWidth) {
  // 612 x 792 page: w fraction of 10 points gives 6 usable, 12 points gives 8.
  EXPECT_FALSE(label_start({0, 0, 10.0f / 612, 0.05f}, 612, 792).has_value());
  auto twelve = label_start({0, 0, 12.0f / 612, 0.05f}, 612, 792);
  ASSERT_TRUE(twelve.has_value());
  EXPECT_FLOAT_EQ(twelve->usable_width, 8.0f);
  // A negative width leaves no usable width at all.
  EXPECT_FALSE(label_start({0, 0, -0.5f, 0.05f}, 612, 792).has_value());
}

TEST(LabelStart, SizeIsClampedShareOfTheBoxHeight) {
  struct Case {
    float height_points;
    float size;
  } cases[] = {{20, 9}, {5, 4}, {10, 6.2f}, {0, 4}};
  // The cases show a floor of 4 points, reached by both a 5-point and a zero-height box.
  for (const Case& c : cases) {
    auto start = label_start({0, 0, 0.5f, c.height_points / 792}, 612, 792);
    ASSERT_TRUE(start.has_value());
    EXPECT_NEAR(start->size, c.size, 1e-4) << c.height_points;
  }
}

TEST(FittedLabelSize, ShrinksToFitOrGivesUp) {
  // A label whose estimated width fits keeps its size; otherwise the size scales by available over
  // estimated width, 9 × 50 / 100 = 4.5, and anything under 4 is refused.
  EXPECT_EQ(fitted_label_size(9, 100, 50), 9.0f);
  EXPECT_EQ(fitted_label_size(9, 50, 100), 4.5f);
  EXPECT_FALSE(fitted_label_size(9, 40, 100).has_value());  // 3.6 < 4
  // The estimate here is 9 × 10 × 0.55.
  EXPECT_FLOAT_EQ(estimated_label_width(9, 10), 49.5f);
}

TEST(LabelOrigin, StartsTwoPointsInAndCentresTheBaseline) {
  // A rectangle 100 points from the left, 100 from the top, 20 high on a 612 x 792 page.
  Rect r{100.0f / 612, 100.0f / 792, 200.0f / 612, 20.0f / 792};
  // The origin comes back in PDF points, measured up from the bottom of the page.
  LabelOrigin origin = label_origin(r, 612, 792, 9);
  EXPECT_NEAR(origin.x, 102.0f, 1e-3);
  // Bottom edge at 792 - 120 = 672; centred (20 - 9) / 2 = 5.5 above; lifted 1.8.
  EXPECT_NEAR(origin.y, 672.0f + 5.5f + 1.8f, 1e-3);
}

}  // namespace
}  // namespace qm::produce
