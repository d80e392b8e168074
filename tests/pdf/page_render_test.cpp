/*
 * Checks rendering a page to an RGB image. The fixture opens a file, loads page 0 and renders it
 * at a requested width, passing on any open or load error. Pixel helpers read packed three-byte
 * rows. The RasterSize tests cover rounding and the pixel and side limits that shrink the width
 * for extreme pages. The remaining tests check white margins, drawn form fields and annotations,
 * and an engine error for a zero width.
 */
#include <gtest/gtest.h>

#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/raster_size.h"
#include "pdf_fixtures.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

class PageRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { bind_engine(); }

  // The document stays alive until the image is made, since the page must not outlive it.
  Result<pdf::RgbImage> render(const std::filesystem::path& path, int width) {
    auto doc = pdf::open_document(path.string());
    if (!doc.ok()) return std::move(doc).take_error();
    auto page = pdf::load_page(*doc, 0);
    if (!page.ok()) return std::move(page).take_error();
    return pdf::render_page_image(*page, width);
  }

  TempDir dir;
};

struct Rgb {
  int r, g, b;
};

Rgb pixel(const pdf::RgbImage& image, int x, int y) {
  // Rows are packed top to bottom at three bytes per pixel, and x and y must lie inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

// A point of page space (612 × 792 page, y upwards) in a 1000 px wide image.
Rgb at_page_point(const pdf::RgbImage& image, double x, double y) {
  // y is flipped because image rows grow downwards. The point (200, 625) in a 1000 × 1294 image
  // lands at column 326 and row 272.
  return pixel(image, static_cast<int>(x / 612 * image.width), static_cast<int>((792 - y) / 792 * image.height));
}

TEST_F(PageRenderTest, LetterPageAtWidth1000IsWhiteAround) {
  write_text_pdf(dir / "letter.pdf", {TestPage{612, 792, {{"Hello"}}}});
  auto image = render(dir / "letter.pdf", 1000);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 1000);
  // 1000 × 792 / 612 is about 1294.1, which rounds to 1294 rows.
  EXPECT_EQ(image->height, 1294);
  ASSERT_EQ(image->pixels.size(), 1000u * 1294u * 3u);
  for (auto [x, y] : {std::pair{0, 0}, {999, 0}, {0, 1293}, {999, 1293}}) {
    const Rgb p = pixel(*image, x, y);
    EXPECT_EQ(p.r + p.g + p.b, 3 * 255) << x << "," << y;
  }
}

TEST_F(PageRenderTest, FormFieldsAndAnnotationsAreDrawn) {
  write_bytes(dir / "form.pdf", form_field_pdf());
  write_bytes(dir / "annot.pdf", annotation_pdf());
  // The field has no appearance of its own: the page alone would draw nothing there.
  auto form = render(dir / "form.pdf", 612);
  ASSERT_TRUE(form.ok()) << form.error();
  int red = 0, dark = 0;
  // At width 612 one pixel is one point, so rows 142 to 191 and columns 100 to 399 cover page y
  // 600 to 650 and x 100 to 400. More than half of those 15000 pixels must be red.
  for (int y = 792 - 650; y < 792 - 600; ++y) {
    for (int x = 100; x < 400; ++x) {
      const Rgb p = pixel(*form, x, y);
      if (p.r > 200 && p.g < 80) ++red;
      if (p.r < 80 && p.g < 80) ++dark;
    }
  }
  EXPECT_GT(red, 300 * 50 / 2);
  EXPECT_GT(dark, 0) << "the field's value is drawn";

  auto annot = render(dir / "annot.pdf", 1000);
  ASSERT_TRUE(annot.ok()) << annot.error();
  const Rgb square = at_page_point(*annot, 200, 625);
  EXPECT_LT(square.r, 60);
  EXPECT_GT(square.b, 200);
  const Rgb outside = at_page_point(*annot, 400, 300);
  EXPECT_EQ(outside.r + outside.g + outside.b, 3 * 255);
}

TEST(RasterSize, RoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(pdf::round_to_i32(1293.5f), 1294);
  EXPECT_EQ(pdf::round_to_i32(-2.5f), -3);
  EXPECT_EQ(pdf::round_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(pdf::round_to_i32(1e20f), std::numeric_limits<int>::max());
  EXPECT_EQ(pdf::round_to_i32(-1e20f), std::numeric_limits<int>::min());
  // 612 × 792 at width 1000 gives 1294 rows, matching the rendered letter page.
  const pdf::RasterSize letter = pdf::raster_size(612, 792, 1000);
  EXPECT_EQ(letter.width, 1000);
  EXPECT_EQ(letter.height, 1294);
}

TEST(RasterSize, BudgetKeepsOrdinaryPagesAndBoundsExtremeOnes) {
  struct Case {
    float w, h;
    int width;
    bool intact;
  } cases[] = {
      {612, 792, 4000, true},      // letter
      {612, 1008, 4000, true},     // legal
      {595, 842, 4000, true},      // A4
      {612, 1008, 5100, true},     // legal at 600 dpi
      {14400, 14400, 4000, true},  // the largest square page
      {14400, 3, 4000, true},      // a ribbon: one row
      {612, 14400, 4000, false},   // tall: pixel budget
      {612, 5000, 5100, false},    // tall within the side limit: the height counts
      {3, 14400, 4000, false},     // extreme: side limit
      {200, 14400, 4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // An intact case keeps the requested width. Otherwise the width must shrink yet stay positive,
    // fit both kMaxRasterPixels and kMaxRasterSide, and be the largest width that does.
    const int width = pdf::bounded_raster_width(c.w, c.h, c.width);
    if (c.intact) {
      EXPECT_EQ(width, c.width);
      continue;
    }
    ASSERT_GT(width, 0);
    EXPECT_LT(width, c.width);
    const pdf::RasterSize size = pdf::raster_size(c.w, c.h, width);
    EXPECT_LE(static_cast<std::int64_t>(size.width) * size.height, pdf::kMaxRasterPixels);
    EXPECT_LE(size.height, pdf::kMaxRasterSide);
    // The largest width that fits: one more pixel would not.
    const pdf::RasterSize more = pdf::raster_size(c.w, c.h, width + 1);
    EXPECT_TRUE(static_cast<std::int64_t>(more.width) * more.height > pdf::kMaxRasterPixels ||
                more.height > pdf::kMaxRasterSide);
  }
}

TEST(RasterSize, BudgetGivesTheLargestWidthThatFitsToThePixel) {
  // 5074 px gives 5074 x 9460, just over the budget; 5073 x 9458 is just within it.
  EXPECT_EQ(pdf::bounded_raster_width(612, 1141, 5100), 5073);
}

TEST_F(PageRenderTest, ExtremePageIsDrawnWithinTheBudget) {
  write_text_pdf(dir / "tall.pdf", {TestPage{3, 14400, {}}});
  auto image = render(dir / "tall.pdf", 4000);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_LE(image->height, pdf::kMaxRasterSide);
  EXPECT_LE(static_cast<std::int64_t>(image->width) * image->height, pdf::kMaxRasterPixels);
  EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 3);
}

TEST_F(PageRenderTest, EmptyRasterIsAnEngineError) {
  write_text_pdf(dir / "letter.pdf", {TestPage{}});
  auto image = render(dir / "letter.pdf", 0);
  ASSERT_FALSE(image.ok());
  // A zero width leaves nothing to render, and the failure surfaces as the engine's Unknown
  // library error.
  EXPECT_EQ(image.error(), "PdfiumLibraryInternalError(\n    Unknown,\n)");
}

}  // namespace
}  // namespace qm::test
