/*
 * Tests burning redactions into page pictures and writing them into a production.
 * draw_redacted_page renders a source page and blackens each marked rectangle, and burned_picture
 * encodes that image as JPEG. The fixture's burn helper then follows the production path: it asks
 * EngineLayout for the reason labels, adds the picture and labels to an OutputPdf and saves the
 * written bytes to a file. Results are checked pixel by pixel, through the engine and through
 * pdftotext and qpdf; the last test covers the copy path instead, where a page without redactions
 * is carried over with its annotations flattened.
 */
#include "produce/burn_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "copy/copied_pages.h"
#include "core/jpeg.h"
#include "core/text.h"
#include "pdf/page_render.h"
#include "produce/engine_layout.h"
#include "produce/output_pdf.h"
#include "produce_fixtures.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps one temporary folder per test; the counters give every source and output file its own
// name, so several burns in one test never overwrite each other.
class BurnIn : public ::testing::Test {
 protected:
  // The engine must be bound before any document is opened or written.
  void SetUp() override { test::bind_pdf_engine(); }

  pdf::EngineDocument open(const test::FixtureDocument& doc) {
    fs::path path = dir_ / ("source" + std::to_string(++sources_) + ".pdf");
    test::write_pdf(path, doc);
    auto opened = pdf::open_document(path.string());
    EXPECT_TRUE(opened.ok()) << opened.error();
    return std::move(opened).value();
  }

  // Writes the document to a new file of the test's folder; gives its path.
  fs::path save(OutputPdf& output, const std::string& name) {
    // Gathers the written chunks in memory first, then writes them out as one file.
    std::string bytes;
    auto written = output.write([&](std::string_view b) -> Result<void> {
      bytes.append(b);
      return {};
    });
    EXPECT_TRUE(written.ok()) << written.error();
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Burns one page into a new document, as a production writes it; gives the saved path.
  fs::path burn(pdf::EngineDocument& source, const std::vector<Redaction>& redactions, float dpi = 200) {
    // No copied pages take part, so the layout and the output get an empty copies PDF.
    static const std::string kNoCopies;
    // burned_picture and reasons take pointers into the caller's redactions, which stay alive for
    // the whole call.
    std::vector<const Redaction*> list;
    for (const Redaction& r : redactions) list.push_back(&r);
    auto picture = burned_picture(source, 0, list, dpi);
    EXPECT_TRUE(picture.ok()) << picture.error();
    auto layout = EngineLayout::create(kNoCopies);
    EXPECT_TRUE(layout.ok());
    // Labels are laid out against the picture's size in pixels.
    auto labels = layout->reasons(list, picture->width, picture->height);
    EXPECT_TRUE(labels.ok()) << labels.error();
    auto output = OutputPdf::start(kNoCopies, dir_.path());
    EXPECT_TRUE(output.ok()) << output.error();
    EXPECT_TRUE(output->add_burned_page(page_picture(*picture), *labels, {}).ok());
    return save(*output, "burned" + std::to_string(++outputs_) + ".pdf");
  }

  test::TempDir dir_;
  int sources_ = 0;
  int outputs_ = 0;
};

test::FixtureDocument blank_page() {
  test::FixtureDocument doc;
  doc.pages.push_back(test::FixturePage{});
  return doc;
}

bool black(const pdf::RgbImage& image, int col, int row) {
  // The size_t cast keeps row × width from being computed in int.
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(row) * image.width + col) * 3];
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// At 200 dpi a 612 × 792 page is 1700 × 2200 pixels; the inclusive ranges are pixel_box's
// exclusive ends less one, so 0.25 to 0.75 of the width becomes columns 424 to 1275.
TEST_F(BurnIn, PaintsExactlyTheMarkedPixelsWithTheOverlap) {
  pdf::EngineDocument source = open(blank_page());
  struct Case {
    Rect rect;
    int col0, col1, row0, row1;  // inclusive
  } cases[] = {
      {{0.25f, 0.25f, 0.5f, 0.5f}, 424, 1275, 549, 1650},
      {{0.5f, 0.5f, 0.1f, 0.1f}, 849, 1021, 1099, 1320},
  };
  for (const Case& c : cases) {
    Redaction r{0, {c.rect}, ""};
    auto drawn = draw_redacted_page(source, 0, {&r}, 200);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    ASSERT_EQ(drawn->image.width, 1700);
    ASSERT_EQ(drawn->image.height, 2200);
    // Every pixel is checked, so a box one pixel too wide or too narrow fails.
    for (int row = 0; row < 2200; ++row) {
      for (int col = 0; col < 1700; ++col) {
        bool inside = col >= c.col0 && col <= c.col1 && row >= c.row0 && row <= c.row1;
        ASSERT_EQ(black(drawn->image, col, row), inside) << col << "," << row;
      }
    }
  }
}

// Byte equality holds only if encoding is deterministic: the same image at quality 85 must give
// the same JPEG.
TEST_F(BurnIn, PictureIsTheDrawnPageEncodedAtQuality85) {
  pdf::EngineDocument source = open(blank_page());
  Redaction r{0, {{0.1f, 0.1f, 0.3f, 0.2f}}, ""};
  auto drawn = draw_redacted_page(source, 0, {&r}, 150);
  ASSERT_TRUE(drawn.ok()) << drawn.error();
  auto expected = encode_jpeg(drawn->image, 85);
  ASSERT_TRUE(expected.ok()) << expected.error();
  auto picture = burned_picture(source, 0, {&r}, 150);
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_TRUE(picture->jpeg == *expected) << "the page picture is not the quality-85 encoding of the drawn page";
}

TEST_F(BurnIn, ProducedPageShowsTheBoxOnAPictureOfThePageSize) {
  pdf::EngineDocument source = open(blank_page());
  fs::path out = burn(source, {Redaction{0, {Rect{0.25f, 0.25f, 0.5f, 0.5f}}, ""}});
  auto doc = pdf::open_document(out.string());
  ASSERT_TRUE(doc.ok());
  auto page = pdf::load_page(*doc, 0);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->width(), 612.0f);
  EXPECT_EQ(page->height(), 792.0f);
  // Rendering 1700 pixels across gives the scale of the 200 dpi picture, so pixel positions line
  // up with the drawn box.
  auto image = pdf::render_page_image(*page, 1700);
  ASSERT_TRUE(image.ok());
  auto luma = [&](int col, int row) { return image->pixels[(static_cast<std::size_t>(row) * 1700 + col) * 3]; };
  // JPEG leaves edges a little soft: look one pixel in and two out.
  for (auto [col, row] : {std::pair{425, 550}, {1274, 550}, {425, 1649}, {1274, 1649}, {850, 1100}}) {
    EXPECT_LT(luma(col, row), 60) << col << "," << row;
  }
  for (auto [col, row] : {std::pair{421, 800}, {1278, 800}, {800, 546}, {800, 1653}, {10, 10}}) {
    EXPECT_GT(luma(col, row), 195) << col << "," << row;
  }
  // qpdf's JSON must show exactly one image on the page, stored as JPEG at the full 1700 × 2200 it
  // was drawn at.
  json::Value info = test::qpdf_json(out);
  const json::Value& pages = info["pages"];
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["images"].size(), 1u);
  const std::string image_ref = pages[0]["images"][0]["object"].get<std::string>();
  const json::Value& stream = info["qpdf"][1]["obj:" + image_ref]["stream"]["dict"];
  EXPECT_EQ(stream["/Filter"], "/DCTDecode");
  EXPECT_EQ(stream["/Width"], 1700);
  EXPECT_EQ(stream["/Height"], 2200);
}

TEST_F(BurnIn, NoTextOfTheSourcePageSurvives) {
  test::FixtureDocument doc;
  test::FixturePage page;
  // Baselines are in PDF points from the bottom; the first line at 700 lies 92 points from the
  // top, inside the marked band from 63.4 to 110.9 points.
  page.lines = {{"SECRETALPHA visible words", 72, 700, 24}, {"SECRETBETA unmarked line", 72, 400, 24}};
  page.annotations = true;
  page.form_field = true;
  doc.pages.push_back(page);
  pdf::EngineDocument source = open(doc);
  // Only the first line is marked; the whole page still becomes a picture.
  fs::path out = burn(source, {Redaction{0, {Rect{0.1f, 0.08f, 0.6f, 0.06f}}, "Privileged"}});

  // The only text left is the reason label, read by the engine and by pdftotext, whose first line
  // is cut at the first newline or form feed.
  std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Privileged");
  std::string poppler = test::run_output("pdftotext " + test::shell_quote(out.string()) + " -");
  EXPECT_EQ(poppler.substr(0, poppler.find_first_of("\n\f")), "Privileged");
  // The raw file bytes are searched too, so none of the words may appear uncompressed anywhere in
  // the file.
  for (const char* word : {"SECRET", "visible", "unmarked", "ANNOT", "NOTE", "FIELD"}) {
    EXPECT_THAT(poppler, Not(HasSubstr(word)));
    EXPECT_THAT(test::read_bytes(out), Not(HasSubstr(word)));
  }
  // The source's annotations and form field are gone along with its text.
  EXPECT_EQ(test::engine_annotation_counts(out), std::vector<int>{0});
  json::Value info = test::qpdf_json(out);
  EXPECT_EQ(info["pages"][0]["images"].size(), 1u);
}

TEST_F(BurnIn, ReasonIsDrawnOnlyWhenItFits) {
  pdf::EngineDocument source = open(blank_page());
  const float W = 612, H = 792;
  struct Case {
    float width_points;
    float height_points;
    const char* label;
    bool drawn;
  } cases[] = {
      {10, 20, "A", false},                                // usable width 6
      {12, 20, "A", true},                                 // usable width 8
      {40, 20, "   ", false},                              // blank reason
      {300, 20, "  Attorney-client  ", true},              // trimmed
      {60, 20, "A rather long privileged reason", false},  // shrunk below 4 points
      {150, 20, "A rather long privileged reason", true},  // shrunk to fit
  };
  for (const Case& c : cases) {
    // Each case places a rectangle 100 points from the left and the top with the given size; W and
    // H turn points into page fractions.
    Redaction r{0, {Rect{100 / W, 100 / H, c.width_points / W, c.height_points / H}}, c.label};
    // Each case writes a new output file.
    fs::path out = burn(source, {r});
    std::vector<std::string> texts = test::engine_page_texts(out);
    ASSERT_EQ(texts.size(), 1u);
    // The drawn text is compared against the label with Unicode white space trimmed from both
    // ends.
    std::string trimmed(trim_unicode(c.label));
    if (c.drawn) {
      EXPECT_EQ(texts[0], trimmed) << c.label;
      // The whole reason lies within the rectangle.
      auto words = test::bbox_words(out, 1);
      // The first and last words bound the label; half a point of slack allows for rounding in the
      // extracted boxes.
      ASSERT_FALSE(words.empty());
      EXPECT_GE(words.front().x_min, 100);
      EXPECT_LE(words.back().x_max, 100 + c.width_points + 0.5);
      EXPECT_GE(words.front().y_min, 100 - 0.5);
      EXPECT_LE(words.front().y_max, 120 + 0.5);
    } else {
      // A reason that does not fit leaves the page with no text at all.
      EXPECT_EQ(texts[0], "") << c.label;
    }
  }
}

TEST_F(BurnIn, EachRedactionWritesItsReasonOnItsFirstRectangle) {
  pdf::EngineDocument source = open(blank_page());
  const float W = 612, H = 792;
  Redaction one{0, {Rect{72 / W, 100 / H, 200 / W, 20 / H}, Rect{72 / W, 400 / H, 200 / W, 20 / H}}, "First"};
  Redaction two{0, {Rect{300 / W, 600 / H, 200 / W, 20 / H}}, "Second"};
  Redaction none{0, {}, "Nowhere"};
  // Only the first of one's two rectangles gets its reason, and none has no rectangle, so
  // "Nowhere" is never written.
  fs::path out = burn(source, {one, two, none});
  auto words = test::bbox_words(out, 1);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "First");
  // 74 is the rectangle's left edge at 72 plus the two-point inset.
  EXPECT_NEAR(words[0].x_min, 74, 1);
  EXPECT_GT(words[0].y_min, 100);
  EXPECT_LT(words[0].y_max, 120);
  EXPECT_EQ(words[1].text, "Second");
  EXPECT_NEAR(words[1].x_min, 302, 1);
  EXPECT_GT(words[1].y_min, 600);
  EXPECT_LT(words[1].y_max, 620);
}

TEST_F(BurnIn, HugePageIsDrawnWithinTheRasterBound) {
  test::FixtureDocument doc;
  test::FixturePage page;
  page.width = 14400;
  page.height = 14400;
  doc.pages.push_back(page);
  pdf::EngineDocument source = open(doc);
  Redaction r{0, {Rect{0, 0, 0.5f, 0.5f}}, ""};
  auto drawn = draw_redacted_page(source, 0, {&r}, 600);
  ASSERT_TRUE(drawn.ok()) << drawn.error();
  // At 600 dpi a 14400-point page would be 120000 pixels square; the drawing stays within 48
  // million pixels yet over 6000 wide, and the box still covers only the top-left half.
  EXPECT_LE(static_cast<double>(drawn->image.width) * drawn->image.height, 48'000'000.0);
  EXPECT_GT(drawn->image.width, 6000);
  EXPECT_TRUE(black(drawn->image, 10, 10));
  EXPECT_FALSE(black(drawn->image, drawn->image.width - 10, drawn->image.height - 10));
}

TEST_F(BurnIn, CopiedPageKeepsAppearancesButLosesEveryAnnotation) {
  test::FixtureDocument doc;
  test::FixturePage page;
  page.lines = {{"Plain copied words", 72, 700, 24}};
  page.annotations = true;
  page.form_field = true;
  doc.pages.push_back(page);
  pdf::EngineDocument source = open(doc);
  // whole_page_redactions({false}) marks the single page as not redacted, so the plan copies it
  // instead of burning it.
  auto plan = copy::plan_copies(source, copy::whole_page_redactions({false}));
  ASSERT_TRUE(plan.ok()) << plan.error();
  ASSERT_EQ(plan->copied, std::vector<int>{0});
  // The output is given the plan's clean PDF, which the copied page comes from.
  auto output = OutputPdf::start(plan->clean_pdf, dir_.path());
  ASSERT_TRUE(output.ok()) << output.error();
  ASSERT_TRUE(output->add_copied_page({}).ok());
  fs::path out = save(*output, "copied.pdf");
  EXPECT_EQ(test::engine_annotation_counts(out), std::vector<int>{0});
  EXPECT_THAT(test::engine_page_texts(out)[0], HasSubstr("Plain copied words"));
  // QDF mode without object streams writes objects uncompressed, so any leftover name would show
  // up in the dump.
  std::string dump = test::run_output("qpdf --qdf --object-streams=disable " + test::shell_quote(out.string()) + " -");
  for (const char* word : {"/Annots", "/AcroForm", "NOTESECRET", "FIELDSECRET", "ANNOTSECRET"}) {
    EXPECT_THAT(dump, Not(HasSubstr(word))) << word;
  }
  // The flattened appearances are part of the page now: the blue square and the red field.
  auto doc_out = pdf::open_document(out.string());
  ASSERT_TRUE(doc_out.ok());
  auto loaded = pdf::load_page(*doc_out, 0);
  ASSERT_TRUE(loaded.ok());
  // Rendered 612 pixels wide, one pixel per point; rows count from the top, hence 792 minus the
  // PDF y.
  auto image = pdf::render_page_image(*loaded, 612);
  ASSERT_TRUE(image.ok());
  auto pixel = [&](int x, int y) { return &image->pixels[(static_cast<std::size_t>(y) * 612 + x) * 3]; };
  const std::uint8_t* square = pixel(200, 792 - 625);
  // Blue: little red and much blue.
  EXPECT_LT(square[0], 50);
  EXPECT_GT(square[2], 200);
  const std::uint8_t* field = pixel(200, 792 - 525);
  // The field's red background: much red and little blue.
  EXPECT_GT(field[0], 200);
  EXPECT_LT(field[2], 50);
}

}  // namespace
}  // namespace qm::produce
