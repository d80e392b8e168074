// What counts as a copied page showing what a box hid, on pixels made by the test: one object
// (a dark bar) over a background, on the redacted page and on the copied page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy/shown_pixels.h"

namespace qm::copy {
namespace {

constexpr int kSide = 32;

using Paint = std::function<void(int x, int y, std::uint8_t* rgb)>;

Pixels picture(const Paint& paint) {
  Pixels p;
  p.width = p.height = kSide;
  p.rgb.assign(kSide * kSide * 3, 255);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) paint(x, y, &p.rgb[(y * kSide + x) * 3]);
  }
  return p;
}

void set(std::uint8_t* rgb, int r, int g, int b) {
  rgb[0] = static_cast<std::uint8_t>(r);
  rgb[1] = static_cast<std::uint8_t>(g);
  rgb[2] = static_cast<std::uint8_t>(b);
}

bool in_bar(int x, int y) { return y >= 8 && y < 24 && x >= 4 && x < 28; }
bool in_stripes(int x, int y) { return x % 6 < 2 && y > 2; }

// A background, then the object painted over it with `opacity` in `grey`.
Paint scene(const Paint& background, int grey, double opacity, const std::function<bool(int, int)>& where = in_bar) {
  return [=](int x, int y, std::uint8_t* rgb) {
    background(x, y, rgb);
    if (!where(x, y)) return;
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(opacity * grey + (1 - opacity) * rgb[c] + 0.5);
  };
}

const Paint kWhite = [](int, int, std::uint8_t* rgb) { set(rgb, 255, 255, 255); };
const Paint kBlack = [](int, int, std::uint8_t* rgb) { set(rgb, 0, 0, 0); };
const Paint kBlue = [](int, int, std::uint8_t* rgb) { set(rgb, 200, 220, 255); };
const Paint kOtherText = [](int x, int y, std::uint8_t* rgb) {
  in_stripes(x, y) ? set(rgb, 0, 0, 0) : set(rgb, 255, 255, 255);
};

struct Case {
  std::string name;
  Paint redacted_with, redacted_without, copied_with, copied_without;
  bool shown;
};

TEST(ShownPixels, TheCopiedPageMustShowWhatTheObjectShowedUnderTheBox) {
  const std::vector<Case> cases = {
      {"the same on the same ground", scene(kWhite, 0, 1), kWhite, scene(kWhite, 0, 1), kWhite, true},
      {"opaque over other text", scene(kWhite, 0, 1), kWhite, scene(kOtherText, 0, 1), kOtherText, true},
      {"translucent mark over other text", scene(kWhite, 0, 0.3), kWhite, scene(kOtherText, 0, 0.3), kOtherText, true},
      {"translucent mark on a tinted ground", scene(kWhite, 0, 0.3), kWhite, scene(kBlue, 0, 0.3), kBlue, true},
      {"covered afterwards", scene(kWhite, 0, 1), kWhite, kWhite, kWhite, false},
      {"drawn in another ink", scene(kWhite, 0, 1), kWhite, scene(kWhite, 128, 1), kWhite, false},
      {"ink the colour of its ground", scene(kWhite, 0, 1), kWhite, scene(kBlack, 0, 1), kBlack, false},
      {"nearly transparent", scene(kWhite, 0, 1), kWhite, scene(kWhite, 0, 0.03), kWhite, false},
      {"not drawn at all", scene(kWhite, 0, 1), kWhite, kWhite, kWhite, false},
      {"opaque turned translucent over another ground", scene(kWhite, 0, 1), kWhite, scene(kBlue, 0, 0.5), kBlue,
       false},
      {"only part of it", scene(kWhite, 0, 1), kWhite,
       scene(kWhite, 0, 1, [](int x, int y) { return in_bar(x, y) && x < 16; }), kWhite, false},
      {"nothing was hidden", kWhite, kWhite, kBlack, kWhite, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels rw = picture(c.redacted_with), rb = picture(c.redacted_without);
    const Pixels cw = picture(c.copied_with), cb = picture(c.copied_without);
    EXPECT_EQ(shows_what_was_hidden({&rw, &rb, 0, 0}, {&cw, &cb, 0, 0}, kSide, kSide), c.shown);
  }
}

TEST(ShownPixels, ARegionOutsideThePicturesIsNotShown) {
  const Pixels p = picture(kWhite);
  EXPECT_FALSE(shows_what_was_hidden({&p, &p, 0, 0}, {&p, &p, 8, 0}, kSide, kSide));
}

TEST(ShownPixels, DiffersGivesTheBoundsOfTheChange) {
  const Pixels with = picture(scene(kWhite, 0, 1)), without = picture(kWhite);
  int bounds[4];
  ASSERT_TRUE(differs(with, without, bounds));
  EXPECT_EQ(std::vector<int>(bounds, bounds + 4), (std::vector<int>{4, 8, 28, 24}));
  EXPECT_FALSE(differs(without, without, bounds));
}

}  // namespace
}  // namespace qm::copy
