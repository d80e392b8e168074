// What counts as a copied page showing what a box hid, on pixels made by the test: one object
// (a dark bar, or lines of them) over a background, on the redacted page and on the copied page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy/shown_pixels.h"

namespace qm::copy {
namespace {

constexpr int kSide = 32;

using Paint = std::function<void(int x, int y, std::uint8_t* rgb)>;
// How much of a pixel the object covers, 0 to 1.
using Cover = std::function<double(int x, int y)>;

// Builds a side by side RGB picture that starts all white, then lets `paint` change each pixel's
// three bytes in row order; pixel (x, y) starts at byte (y * side + x) * 3, so (1, 2) on a
// 32-pixel side is at byte 195.
Pixels picture(const Paint& paint, int side = kSide) {
  Pixels p;
  p.width = p.height = side;
  p.rgb.assign(static_cast<std::size_t>(side) * side * 3, 255);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) paint(x, y, &p.rgb[(static_cast<std::size_t>(y) * side + x) * 3]);
  }
  return p;
}

// Values are cast to bytes, so callers pass 0 to 255 for each channel.
void set(std::uint8_t* rgb, int r, int g, int b) {
  rgb[0] = static_cast<std::uint8_t>(r);
  rgb[1] = static_cast<std::uint8_t>(g);
  rgb[2] = static_cast<std::uint8_t>(b);
}

// The bar covers columns 4 to 27 and rows 8 to 23, 24 by 16 pixels; `bar` turns that into full
// cover inside and none outside.
bool in_bar(int x, int y) { return y >= 8 && y < 24 && x >= 4 && x < 28; }
double bar(int x, int y) { return in_bar(x, y) ? 1 : 0; }
// Two-pixel dark columns every six pixels below row 2, standing for other text on the ground.
bool in_stripes(int x, int y) { return x % 6 < 2 && y > 2; }

// A background, then the object painted over it with `opacity` in `grey`.
Paint scene(const Paint& background, int grey, double opacity, const Cover& cover = bar) {
  // The background is painted first, then `grey` is blended over it with weight opacity times
  // cover, rounded by the added 0.5; black at 0.3 over white gives 0.7 * 255 + 0.5, stored as 179.
  return [=](int x, int y, std::uint8_t* rgb) {
    background(x, y, rgb);
    const double a = opacity * cover(x, y);
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(a * grey + (1 - a) * rgb[c] + 0.5);
  };
}

Paint plain(int grey) {
  return [=](int, int, std::uint8_t* rgb) { set(rgb, grey, grey, grey); };
}
// `ground` where `where` holds, white elsewhere.
Paint patch(int ground, const std::function<bool(int, int)>& where) {
  // Any pixel outside `where` is white, so a patch is a ground only where its predicate holds.
  return [=](int x, int y, std::uint8_t* rgb) {
    const int g = where(x, y) ? ground : 255;
    set(rgb, g, g, g);
  };
}

const Paint kWhite = plain(255);
const Paint kBlack = plain(0);
const Paint kNearBlack = plain(20);
const Paint kBlue = [](int, int, std::uint8_t* rgb) { set(rgb, 200, 220, 255); };
// Black stripes from `in_stripes`, used as the other ink that the object is painted across.
const Paint kOtherText = patch(0, in_stripes);

// The bar with soft edges: a column and a row of partly covered pixels on each side.
double soft_bar(int x, int y) {
  // Corner pixels get the product of both edges, 0.4 * 0.6 = 0.24, and pixels past the edges get
  // 0.
  const double across = x == 3 || x == 28 ? 0.4 : (x >= 4 && x < 28 ? 1 : 0);
  const double down = y == 7 || y == 24 ? 0.6 : (y >= 8 && y < 24 ? 1 : 0);
  return across * down;
}

// The two `without` pictures are each page's ground with the object left out; `side` changes only
// for the 256-pixel cases.
struct Case {
  std::string name;
  Paint redacted_with, redacted_without, copied_with, copied_without;
  bool shown;
  int side = kSide;
};

TEST(ShownPixels, TheCopiedPageMustShowWhatTheObjectShowedUnderTheBox) {
  // The object's top edge drawn otherwise by the copied page at two pixels in every eight.
  const Cover edge_otherwise = [](int x, int y) {
    // On row 8, x % 8 of 0 or 1 plus columns 4 and 5 gives 8 of the bar's 24 top pixels at half
    // cover.
    const bool otherwise = y == 8 && (x % 8 == 0 || x % 8 == 1 || x == 4 || x == 5);
    return in_bar(x, y) ? (otherwise ? 0.5 : 1) : 0;
  };
  // Lines of a form over a large region, and the same with a word of it painted out.
  constexpr int kLarge = 256;
  // Six rows of every twelve, columns 8 to 247, so the 256-pixel picture holds many lines.
  const Cover lines = [](int x, int y) { return y % 12 >= 2 && y % 12 < 8 && x >= 8 && x < 248 ? 1.0 : 0.0; };
  // The whitened block is columns 100 to 107 and rows 122 to 127; 122 % 12 is 2 and 127 % 12 is 7,
  // so it clears the full height of one line over eight columns.
  const Paint word_out = [](int x, int y, std::uint8_t* rgb) {
    if (x >= 100 && x < 108 && y >= 122 && y < 128) set(rgb, 255, 255, 255);
  };
  // `second` runs after `first` on the same pixel, so whatever it sets overpaints the scene.
  auto then = [](const Paint& first, const Paint& second) {
    return [=](int x, int y, std::uint8_t* rgb) {
      first(x, y, rgb);
      second(x, y, rgb);
    };
  };
  // These are the same three pixels that `dot` covers, so painting them out leaves no trace of
  // that mark.
  const Paint three_out = [](int x, int y, std::uint8_t* rgb) {
    if ((x == 9 || x == 10) && y == 9) set(rgb, 255, 255, 255);
    if (x == 9 && y == 10) set(rgb, 255, 255, 255);
  };
  const Cover dot = [](int x, int y) { return ((x == 9 || x == 10) && y == 9) || (x == 9 && y == 10) ? 1.0 : 0.0; };
  // An 8 by 8 black square around the dot, so on the copied page the dot is drawn on a ground of
  // its own colour.
  const auto around_dot = [](int x, int y) { return x >= 6 && x < 14 && y >= 6 && y < 14; };
  // Two pixels in each 8 by 8 block, on rows 3, 11, 19 and 27: 32 pixels in all on a 32-pixel
  // side.
  const Cover specks = [](int x, int y) { return (x % 8 == 2 || x % 8 == 3) && y % 8 == 3 ? 1.0 : 0.0; };
  // The speck sits at row 6, above the bar; `above_bar` blacks out rows 0 to 7 on the copied page,
  // so the speck lies under other ink there.
  const Cover bar_and_speck = [](int x, int y) { return in_bar(x, y) || ((x == 10 || x == 11) && y == 6) ? 1.0 : 0.0; };
  // The tab joins the bar's top row at column 10; the copied page draws only the bar, leaving out
  // these two pixels.
  const Cover bar_and_tab = [](int x, int y) { return in_bar(x, y) || (x == 10 && (y == 6 || y == 7)) ? 1.0 : 0.0; };
  const auto above_bar = [](int, int y) { return y < 8; };
  // columns(13, 19) is six pixels wide and columns(13, 20) seven, the pair that brackets the
  // widest stroke read across.
  auto columns = [](int from, int to) { return [=](int x, int) { return x >= from && x < to; }; };

  const std::vector<Case> cases = {
      {"the same on the same ground", scene(kWhite, 0, 1), kWhite, scene(kWhite, 0, 1), kWhite, true},
      {"opaque over other text", scene(kWhite, 0, 1), kWhite, scene(kOtherText, 0, 1), kOtherText, true},
      {"translucent mark over other text", scene(kWhite, 0, 0.3), kWhite, scene(kOtherText, 0, 0.3), kOtherText, true},
      {"translucent mark on a tinted ground", scene(kWhite, 0, 0.3), kWhite, scene(kBlue, 0, 0.3), kBlue, true},
      {"anti-aliased edges over other text", scene(kWhite, 0, 1, soft_bar), kWhite, scene(kOtherText, 0, 1, soft_bar),
       kOtherText, true},
      {"its edge drawn otherwise at a few pixels", scene(kWhite, 0, 1), kWhite, scene(kWhite, 0, 1, edge_otherwise),
       kWhite, true},
      {"a faint mark shown as it was", scene(kWhite, 0, 20 / 255.0), kWhite, scene(kWhite, 0, 20 / 255.0), kWhite,
       true},
      // Other ink across a translucent mark: a stroke as wide as six pixels is read across, a
      // band of seven is not.
      {"a stroke of other ink across it", scene(kWhite, 0, 0.3), kWhite, scene(patch(0, columns(13, 19)), 0, 0.3),
       patch(0, columns(13, 19)), true},
      {"a band of other ink wider than a stroke", scene(kWhite, 0, 0.3), kWhite,
       scene(patch(0, columns(13, 20)), 0, 0.3), patch(0, columns(13, 20)), false},
      {"covered afterwards", scene(kWhite, 0, 1), kWhite, kWhite, kWhite, false},
      {"drawn in another ink", scene(kWhite, 0, 1), kWhite, scene(kWhite, 128, 1), kWhite, false},
      {"lightened past the noise", scene(kWhite, 0, 1), kWhite, scene(kWhite, 48, 1), kWhite, false},
      {"ink the colour of its ground", scene(kWhite, 0, 1), kWhite, scene(kBlack, 0, 1), kBlack, false},
      {"ink near its ground", scene(kWhite, 0, 1), kWhite, scene(kNearBlack, 0, 1), kNearBlack, false},
      {"reverse contrast", scene(kWhite, 0, 1), kWhite, scene(kBlack, 255, 1), kBlack, false},
      {"stronger than one paint makes over another ground", scene(kWhite, 0, 0.4), kWhite, scene(plain(205), 0, 0.8),
       plain(205), false},
      {"nearly transparent", scene(kWhite, 0, 1), kWhite, scene(kWhite, 0, 0.03), kWhite, false},
      {"not drawn at all", scene(kWhite, 0, 1), kWhite, kWhite, kWhite, false},
      {"opaque turned translucent over another ground", scene(kWhite, 0, 1), kWhite, scene(kBlue, 0, 0.5), kBlue,
       false},
      {"only part of it", scene(kWhite, 0, 1), kWhite,
       scene(kWhite, 0, 1, [](int x, int y) { return in_bar(x, y) && x < 16 ? 1.0 : 0.0; }), kWhite, false},
      {"a faint part beside a bold one", scene(kWhite, 0, 1), kWhite, scene(patch(20, columns(16, kSide)), 0, 1),
       patch(20, columns(16, kSide)), false},
      {"a faint mark painted out", scene(kWhite, 0, 20 / 255.0), kWhite, kWhite, kWhite, false},
      {"a faint mark made fainter", scene(kWhite, 0, 24 / 255.0), kWhite, scene(kWhite, 0, 10 / 255.0), kWhite, false},
      {"three pixels of it painted out", scene(kWhite, 0, 1), kWhite, then(scene(kWhite, 0, 1), three_out), kWhite,
       false},
      {"a thin mark, two pixels in each block, painted out", scene(kWhite, 0, 1, specks), kWhite, kWhite, kWhite,
       false},
      {"a tab two pixels out of it painted out", scene(kWhite, 0, 1, bar_and_tab), kWhite, scene(kWhite, 0, 1), kWhite,
       false},
      {"a mark of its own beside it, under other ink", scene(kWhite, 0, 1, bar_and_speck), kWhite,
       scene(patch(0, above_bar), 0, 1, bar_and_speck), patch(0, above_bar), false},
      {"a secret of three pixels on a ground of its colour", scene(kWhite, 0, 1, dot), kWhite,
       scene(patch(0, around_dot), 0, 1, dot), patch(0, around_dot), false},
      {"a small detail in a large region", scene(kWhite, 0, 1, lines), kWhite,
       then(scene(kWhite, 0, 1, lines), word_out), kWhite, false, kLarge},
      {"the large region shown whole", scene(kWhite, 0, 1, lines), kWhite, scene(kWhite, 0, 1, lines), kWhite, true,
       kLarge},
      {"nothing was hidden", kWhite, kWhite, kBlack, kWhite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels rw = picture(c.redacted_with, c.side), rb = picture(c.redacted_without, c.side);
    const Pixels cw = picture(c.copied_with, c.side), cb = picture(c.copied_without, c.side);
    // Both regions start at the pictures' origin and span the whole side, so the whole picture is
    // compared.
    EXPECT_EQ(shows_what_was_hidden({&rw, &rb, 0, 0}, {&cw, &cb, 0, 0}, c.side, c.side), c.shown);
  }
}

TEST(ShownPixels, ARegionOutsideThePicturesIsNotShown) {
  const Pixels p = picture(kWhite);
  // Starting at column 8 with a width of 32, the copied region would reach column 40 of a 32-pixel
  // picture.
  EXPECT_FALSE(shows_what_was_hidden({&p, &p, 0, 0}, {&p, &p, 8, 0}, kSide, kSide));
}

TEST(ShownPixels, DiffersGivesTheBoundsOfTheChange) {
  const Pixels with = picture(scene(kWhite, 0, 1)), without = picture(kWhite);
  int bounds[4];
  ASSERT_TRUE(differs(with, without, bounds));
  // The bounds are the bar's first column and row and its end column and row, one past the last:
  // 4, 8, 28, 24.
  EXPECT_EQ(std::vector<int>(bounds, bounds + 4), (std::vector<int>{4, 8, 28, 24}));
  // Identical pictures give no change.
  EXPECT_FALSE(differs(without, without, bounds));
}

}  // namespace
}  // namespace qm::copy
