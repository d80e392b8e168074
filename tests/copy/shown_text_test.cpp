// A copied page keeps characters that a box covered unseen only where it shows each of them in
// ink a reader sees: cells of a 10 x 10 grid, the redacted page drawing nothing of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/shown_text.h"

namespace qm::copy {
namespace {

Pixels filled(int grey) {
  Pixels p;
  p.width = p.height = 10;
  p.rgb.assign(300, static_cast<std::uint8_t>(grey));
  return p;
}

// `ink` painted over pixels [x0, x1) x [y0, y1) of a white picture.
Pixels inked(int grey, int x0, int y0, int x1, int y1) {
  Pixels p = filled(255);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) p.rgb[(y * 10 + x) * 3 + c] = static_cast<std::uint8_t>(grey);
    }
  }
  return p;
}

struct Row {
  std::string name;
  Pixels redacted_with;
  Pixels copied_with;
  Pixels copied_without;
  bool shown;
};

TEST(ShownText, UnseenCharactersStayOnlyWhereInkShowsThem) {
  const Pixels white = filled(255);
  const std::vector<CellPixels> cell = {{2, 2, 8, 8}};
  const std::vector<Row> rows = {
      {"black ink in the cell", white, inked(0, 3, 3, 6, 7), white, true},
      {"a single stroke of a thin glyph", white, inked(0, 4, 2, 5, 8), white, true},
      {"grey a quarter of the way and more", white, inked(180, 3, 3, 6, 7), white, true},
      {"nothing drawn: invisible text", white, white, white, false},
      {"a tint next to its ground", white, inked(230, 3, 3, 6, 7), white, false},
      {"under a bar drawn on both", white, filled(0), filled(0), false},
      {"ink outside the cell only", white, inked(0, 0, 0, 2, 2), white, false},
      {"the redacted page showed it: judged as ink elsewhere", inked(0, 4, 4, 5, 5), white, white, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shows_unseen_text(row.redacted_with, white, row.copied_with, row.copied_without, cell), row.shown);
  }
}

TEST(ShownText, PicturesOfAnotherSizeShowNothing) {
  Pixels small = filled(255);
  small.width = small.height = 5;
  small.rgb.resize(75);
  const Pixels white = filled(255);
  EXPECT_FALSE(shows_unseen_text(white, white, small, small, {{0, 0, 2, 2}}));
  EXPECT_TRUE(shows_unseen_text(white, white, small, small, {}));
}

}  // namespace
}  // namespace qm::copy
