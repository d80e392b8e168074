#include "pdf/span_rects.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "page_fixture.h"

namespace qm::detect {
namespace {

using test::kCellW;
using test::kCharH;
using test::kLineH;
using test::layout_page;

pdf::PageText boxes(std::vector<std::optional<Rect>> rects) {
  pdf::PageText page;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    page.text += 'x';
    page.chars.push_back(pdf::CharBox{i, rects[i]});
  }
  return page;
}

TEST(ScanRects, OneLineMergesIntoOneRectangleSkippingSpaces) {
  const pdf::PageText page = layout_page("ab cd ef");
  const std::vector<Rect> r = pdf::span_line_rects(page, 1, 5);  // "b cd"
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].x, kCellW);
  EXPECT_FLOAT_EQ(r[0].w, 4 * kCellW);
  EXPECT_FLOAT_EQ(r[0].y, 0);
  EXPECT_FLOAT_EQ(r[0].h, kCharH);
}

TEST(ScanRects, AMatchOverTwoLinesGivesOneRectanglePerLine) {
  const pdf::PageText page = layout_page("xx Casey\nHolloway yy");
  const std::vector<Rect> r = pdf::span_line_rects(page, 3, 17);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FLOAT_EQ(r[0].x, 3 * kCellW);
  EXPECT_FLOAT_EQ(r[0].w, 5 * kCellW);
  EXPECT_FLOAT_EQ(r[1].x, 0);
  EXPECT_FLOAT_EQ(r[1].y, kLineH);
  EXPECT_FLOAT_EQ(r[1].w, 8 * kCellW);
}

TEST(ScanRects, SpanWithoutBoxesGivesNothingAndOffsetsAreBytes) {
  EXPECT_TRUE(pdf::span_line_rects(layout_page("a   b"), 1, 4).empty());
  EXPECT_TRUE(pdf::span_line_rects(boxes({std::nullopt, std::nullopt}), 0, 2).empty());
  // "é" takes two bytes: the span [2, 3) is the "x" after it.
  const pdf::PageText page = layout_page("\xC3\xA9x");
  const std::vector<Rect> r = pdf::span_line_rects(page, 2, 3);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].x, kCellW);
}

TEST(ScanRects, SameLineNeedsCentresCloserThanHalfTheTallerBox) {
  // Centres 0.5 apart with a tallest height of 1.0: not strictly closer, so two rectangles.
  EXPECT_EQ(pdf::span_line_rects(boxes({Rect{0, 0, 1, 1}, Rect{1, 0.5f, 1, 1}}), 0, 2).size(), 2u);
  // A small superscript beside a tall letter is on its line; the union covers both.
  const std::vector<Rect> r = pdf::span_line_rects(boxes({Rect{0, 0, 1, 1}, Rect{1, 0.1f, 0.5f, 0.2f}}), 0, 2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (Rect{0, 0, 1.5f, 1}));
}

TEST(ScanRects, OnlyTheLastRectangleIsMergedInto) {
  // Columns: line 1, line 2, then back to line 1 starts a third rectangle.
  const std::vector<Rect> r = pdf::span_line_rects(boxes({Rect{0, 0, 1, 1}, Rect{0, 2, 1, 1}, Rect{1, 0, 1, 1}}), 0, 3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2], (Rect{1, 0, 1, 1}));
}

TEST(ScanRects, NotANumberTakesTheOtherOperand) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The second box's x is not a number: min and max take the first box's values.
  const std::vector<Rect> r = pdf::span_line_rects(boxes({Rect{0.2f, 0, 0.1f, 1}, Rect{nan, 0, 0.1f, 1}}), 0, 2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].x, 0.2f);
  EXPECT_FLOAT_EQ(r[0].w, 0.1f);
  EXPECT_FLOAT_EQ(r[0].h, 1);
}

}  // namespace
}  // namespace qm::detect
