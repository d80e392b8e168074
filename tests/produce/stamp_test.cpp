/*
 * Stamps one blank page end to end and reads the text back. A one-page fixture of the given
 * rotation is written and copied through the copy plan with nothing redacted. The copy gets a
 * stamp placed with Helvetica from a scratch engine document, OutputPdf writes it, and its words
 * are located with their boxes. The tests check the corner each position code reaches on the page
 * as displayed for all four rotations, the top-left baseline, and the fallback for unknown codes.
 */
#include "produce/stamp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "copy/copied_pages.h"
#include "produce/output_pdf.h"
#include "produce_fixtures.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

class Stamp : public ::testing::Test {
 protected:
  void SetUp() override { test::bind_pdf_engine(); }

  // Copies a blank page of the given rotation, stamps it and gives the saved file.
  fs::path stamped(int rotate, const std::string& position, const std::string& text = "QM000042") {
    test::FixtureDocument doc;
    test::FixturePage page;
    page.rotate = rotate;
    doc.pages.push_back(page);
    fs::path source_path = dir_ / ("source" + std::to_string(++files_) + ".pdf");
    test::write_pdf(source_path, doc);
    auto source = pdf::open_document(source_path.string());
    EXPECT_TRUE(source.ok());
    // One page, not redacted, so the plan must copy exactly page 0, as the next check asserts.
    auto plan = copy::plan_copies(*source, copy::whole_page_redactions({false}));
    EXPECT_TRUE(plan.ok());
    EXPECT_EQ(plan->copied, std::vector<int>{0});
    auto scratch = pdf::EngineDocument::create();
    EXPECT_TRUE(scratch.ok());
    auto font = scratch->load_standard_font("Helvetica");
    EXPECT_TRUE(font.ok());
    auto clean = pdf::open_memory_document(plan->clean_pdf);
    EXPECT_TRUE(clean.ok());
    std::vector<PlacedStamp> stamps;
    {
      auto copied = pdf::load_page(*clean, 0);
      EXPECT_TRUE(copied.ok());
      // The 18 here is the margin every assertion below measures against.
      auto placed = place_stamp(*scratch, *copied, {*font, "Helvetica"}, {text, position, 10, 18, 0xFF000000});
      EXPECT_TRUE(placed.ok()) << placed.error();
      // A failed placement leaves the page unstamped, so the word-count assertions fail instead of
      // dereferencing an error.
      if (placed.ok()) stamps.push_back(*placed);
    }
    auto output = OutputPdf::start(plan->clean_pdf, dir_.path());
    EXPECT_TRUE(output.ok());
    EXPECT_TRUE(output->add_copied_page(stamps).ok());
    std::string written;
    // The output arrives in chunks through the callback and is gathered whole before being saved.
    EXPECT_TRUE(output
                    ->write([&](std::string_view bytes) -> Result<void> {
                      written.append(bytes);
                      return {};
                    })
                    .ok());
    fs::path out = dir_ / ("stamped" + std::to_string(files_) + ".pdf");
    std::ofstream(out, std::ios::binary) << written;
    return out;
  }

  test::TempDir dir_;
  int files_ = 0;
};

TEST_F(Stamp, LandsInTheCornerOfThePageAsDisplayedReadingLeftToRight) {
  for (int rotate : {0, 90, 180, 270}) {
    // Pages turned 90 or 270 degrees display landscape, so width and height swap.
    const double W = (rotate % 180 == 0) ? 612 : 792;
    const double H = (rotate % 180 == 0) ? 792 : 612;
    for (const char* position : {"tl", "tc", "tr", "bl", "bc", "br"}) {
      fs::path out = stamped(rotate, position);
      auto words = test::bbox_words(out, 1);
      ASSERT_EQ(words.size(), 1u) << rotate << " " << position;
      const test::BoxWord& w = words[0];
      EXPECT_EQ(w.text, "QM000042");
      SCOPED_TRACE(std::to_string(rotate) + " " + position);
      // Read left to right: wide, not tall.
      EXPECT_GT(w.x_max - w.x_min, 3 * (w.y_max - w.y_min));
      // Word boxes measure y downward from the displayed top, so a top stamp is checked by y_min
      // and a bottom one by y_max.
      if (position[0] == 't') {
        EXPECT_NEAR(w.y_min, 18, 2.5);  // the text's top at the margin
      } else {
        EXPECT_NEAR(w.y_max, H - 18, 2.5);  // 0.2 x size above the margin line, plus descent
      }
      switch (position[1]) {
        case 'l':
          EXPECT_NEAR(w.x_min, 18, 1.0);
          break;
        case 'r':
          EXPECT_NEAR(w.x_max, W - 18, 3.0);
          break;
        default:
          EXPECT_NEAR((w.x_min + w.x_max) / 2, W / 2, 1.5);
          break;
      }
    }
  }
}

TEST_F(Stamp, TopLeftBaselineSitsAtMarginPlusAscent) {
  // Baseline 18 + 8 = 26 points below the top; Helvetica capitals rise about 7.2 of 10.
  auto words = test::bbox_words(stamped(0, "tl", "HELLO"), 1);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NEAR(words[0].x_min, 18, 0.5);
  EXPECT_NEAR(words[0].y_max, 26 + 2.2, 1.0);  // pdftotext puts the descent below the baseline
}

// The same byte-wise fallback as the geometry test, checked on a rendered page: 594 is 612 − 18.
TEST_F(Stamp, UnknownCodesFallBackByBytes) {
  struct Case {
    const char* code;
    bool top;
    char horizontal;
  } cases[] = {{"t", true, 'r'}, {"b", false, 'r'}, {"", false, 'r'}, {"xl", false, 'l'}, {"Tl", false, 'l'}};
  for (const Case& c : cases) {
    auto words = test::bbox_words(stamped(0, c.code), 1);
    ASSERT_EQ(words.size(), 1u) << c.code;
    if (c.top)
      EXPECT_LT(words[0].y_max, 40) << c.code;
    else
      EXPECT_GT(words[0].y_min, 750) << c.code;
    if (c.horizontal == 'l')
      EXPECT_NEAR(words[0].x_min, 18, 1.0) << c.code;
    else
      EXPECT_NEAR(words[0].x_max, 594, 3.0) << c.code;
  }
}

}  // namespace
}  // namespace qm::produce
