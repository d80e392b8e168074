// The engine draws a region of page space on the grid it is asked for, whatever the page's
// rotation, crop box and size: the judge aligns two pages through this.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/engine_view.h"
#include "copy/shown_pixels.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"

namespace qm::copy {
namespace {

struct Placement {
  std::string name;
  std::string boxes;  // page keys
  Box visible;
  int rotation;
  double x = 20, y = 30;  // the square's lower left corner
};

TEST(EngineView, DrawsPageSpaceOnTheGridAskedForAtEveryRotation) {
  test::bind_pdf_engine();
  const std::vector<Placement> placements = {
      {"upright", "/MediaBox [0 0 200 100]", {0, 0, 200, 100}, 0},
      {"quarter", "/MediaBox [0 0 200 100] /Rotate 90", {0, 0, 200, 100}, 1},
      {"half", "/MediaBox [0 0 200 100] /Rotate 180", {0, 0, 200, 100}, 2},
      {"three quarters", "/MediaBox [0 0 200 100] /Rotate 270", {0, 0, 200, 100}, 3},
      {"cropped and turned",
       "/MediaBox [-50 -20 300 200] /CropBox [5 10 180.5 90.25] /Rotate 90",
       {5, 10, 180.5, 90.25},
       1},
      {"odd size", "/MediaBox [0 0 200.7 100.3] /Rotate 270", {0, 0, 200.7, 100.3}, 3},
      {"odd size, far corner", "/MediaBox [0 0 612.9 792.9]", {0, 0, 612.9, 792.9}, 0, 590, 770},
      {"odd size turned, far corner", "/MediaBox [0 0 612.9 792.9] /Rotate 90", {0, 0, 612.9, 792.9}, 1, 590, 770},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    const std::string pdf = test::assemble_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R " + p.boxes + " /Contents 4 0 R >>",
         test::pdf_stream("", "0 0 0 rg " + std::to_string(p.x) + " " + std::to_string(p.y) + " 10 10 re f")});
    auto view = EngineView::open(pdf);
    ASSERT_TRUE(view.ok()) << view.error();
    // Five points around the square at two pixels a point, y downwards: the square is pixels
    // 10 to 30 on both axes.
    const Matrix grid{2, 0, 0, -2, -(2 * p.x - 10), 2 * (p.y + 10) + 10};
    auto drawn = view->render(0, page_to_display(p.visible, p.rotation), grid, 40, 40);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    Pixels white = *drawn;
    std::fill(white.rgb.begin(), white.rgb.end(), 255);
    int bounds[4];
    ASSERT_TRUE(differs(*drawn, white, bounds));
    EXPECT_NEAR(bounds[0], 10, 1);
    EXPECT_NEAR(bounds[1], 10, 1);
    EXPECT_NEAR(bounds[2], 30, 1);
    EXPECT_NEAR(bounds[3], 30, 1);
  }
}

}  // namespace
}  // namespace qm::copy
