#include <gtest/gtest.h>

#include "core/text.h"
#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/page_text_extraction.h"
#include "pdf/page_words.h"
#include "pdf_fixtures.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

class PageTextTest : public ::testing::Test {
 protected:
  void SetUp() override { bind_engine(); }

  pdf::PageText text_of(const std::filesystem::path& path, int index = 0) {
    auto doc = pdf::open_document(path.string());
    EXPECT_TRUE(doc.ok()) << doc.error();
    if (!doc.ok()) return {};
    auto page = pdf::load_page(*doc, index);
    EXPECT_TRUE(page.ok()) << page.error();
    if (!page.ok()) return {};
    auto text = pdf::page_text_and_boxes(*page);
    EXPECT_TRUE(text.ok()) << text.error();
    return text.ok() ? *text : pdf::PageText{};
  }

  TempDir dir;
};

std::size_t utf8_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

TEST_F(PageTextTest, OffsetsFollowUtf8AndWhiteSpaceHasNoBox) {
  // The engine's own writer cannot place a non-breaking space; the stream holds WinAnsi bytes.
  write_bytes(dir / "t.pdf", content_stream_pdf("BT /F1 12 Tf 72 720 Td (H\xE9llo w\xF6rld) Tj ET\n"
                                                "BT /F1 12 Tf 72 690 Td (a\xA0"
                                                "b) Tj ET"));
  pdf::PageText t = text_of(dir / "t.pdf");
  ASSERT_NE(t.text.find("H\xC3\xA9llo w\xC3\xB6rld"), std::string::npos) << t.text;
  // The engine reports the non-breaking space as a plain space.
  ASSERT_NE(t.text.find("a b"), std::string::npos) << t.text;

  ASSERT_FALSE(t.chars.empty());
  EXPECT_EQ(t.chars[0].offset, 0u);
  for (std::size_t i = 0; i < t.chars.size(); ++i) {
    const std::size_t start = t.chars[i].offset;
    const std::size_t end = i + 1 < t.chars.size() ? t.chars[i + 1].offset : t.text.size();
    ASSERT_EQ(end - start, utf8_length(static_cast<unsigned char>(t.text[start]))) << i;
    char32_t c = 0;
    const std::string one = t.text.substr(start, end - start);
    // Decode the one character to test its box against the white-space rule.
    c = static_cast<unsigned char>(one[0]);
    if (one.size() == 2) c = ((c & 0x1F) << 6) | (one[1] & 0x3F);
    if (one.size() == 3) c = ((c & 0x0F) << 12) | ((one[1] & 0x3F) << 6) | (one[2] & 0x3F);
    if (is_unicode_white_space(c)) {
      EXPECT_FALSE(t.chars[i].rect.has_value()) << "white space at " << i;
    } else {
      ASSERT_TRUE(t.chars[i].rect.has_value()) << "no box for " << one;
      const Rect& r = *t.chars[i].rect;
      EXPECT_GT(r.w, 0);
      EXPECT_GT(r.h, 0);
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x + r.w, 1);
    }
  }
  // The first glyph stands at x = 72 pt, its baseline 72 pt below the top.
  const Rect& h = *t.chars[0].rect;
  EXPECT_NEAR(h.x, 72.0 / 612, 0.01);
  EXPECT_LT(h.y, 72.0 / 792);
  EXPECT_NEAR(h.y + h.h, 72.0 / 792, 0.01);
}

// A font whose ToUnicode map gives a lone surrogate for "B": the engine reports the code,
// which must leave no trace in the text, its entries or the words.
TEST_F(PageTextTest, CodesThatAreNotScalarValuesLeaveNoTrace) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def 1 begincodespacerange <00> <FF> "
      "endcodespacerange 3 beginbfchar <41> <0041> <42> <D800> <43> <0043> endbfchar endcmap "
      "CMapName currentdict /CMap defineresource pop end end";
  const std::string content = "BT /F1 24 Tf 72 720 Td (ABC) Tj ET";
  write_bytes(dir / "s.pdf",
              assemble_pdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
                  "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
              }));
  pdf::PageText t = text_of(dir / "s.pdf");
  EXPECT_EQ(t.text, "AC");
  ASSERT_EQ(t.chars.size(), 2u);
  EXPECT_EQ(t.chars[1].offset, 1u);
  EXPECT_TRUE(t.chars[0].rect && t.chars[1].rect);
  const auto words = pdf::words_of(t);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].t, "AC");
}

TEST_F(PageTextTest, PageWithoutTextIsEmpty) {
  write_text_pdf(dir / "blank.pdf", {TestPage{}});
  pdf::PageText t = text_of(dir / "blank.pdf");
  EXPECT_TRUE(t.text.empty());
  EXPECT_TRUE(t.chars.empty());
}

// Boxes and images describe the same displayed page: for a page turned by a quarter, the
// first glyph's box must cover dark pixels of the rendered image, and only white space
// elsewhere near it.
TEST_F(PageTextTest, RotatedPageBoxesMatchTheRenderedImage) {
  write_text_pdf(dir / "upright.pdf", {TestPage{612, 792, {{"MMMM", 72, 720, "Helvetica-Bold", 24}}}});
  run_tool("qpdf --rotate=+90 '" + (dir / "upright.pdf").string() + "' '" + (dir / "turned.pdf").string() + "'");

  for (const char* name : {"upright.pdf", "turned.pdf"}) {
    SCOPED_TRACE(name);
    auto doc = pdf::open_document((dir / name).string());
    ASSERT_TRUE(doc.ok());
    auto page = pdf::load_page(*doc, 0);
    ASSERT_TRUE(page.ok());
    auto text = pdf::page_text_and_boxes(*page);
    ASSERT_TRUE(text.ok());
    ASSERT_FALSE(text->chars.empty());
    ASSERT_TRUE(text->chars[0].rect);
    const Rect r = *text->chars[0].rect;
    auto image = pdf::render_page_image(*page, 1000);
    ASSERT_TRUE(image.ok()) << image.error();

    if (std::string(name) == "turned.pdf") {
      EXPECT_EQ(page->width(), 792.0f);
      EXPECT_EQ(page->height(), 612.0f);
      EXPECT_EQ(image->height, 773);
      EXPECT_GT(r.x, 0.8f);  // the top left corner turned to the top right
    } else {
      EXPECT_EQ(image->height, 1294);
      EXPECT_LT(r.x, 0.2f);
    }
    int dark = 0;
    const int x0 = static_cast<int>(r.x * image->width), x1 = static_cast<int>((r.x + r.w) * image->width);
    const int y0 = static_cast<int>(r.y * image->height), y1 = static_cast<int>((r.y + r.h) * image->height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (image->pixels[(static_cast<std::size_t>(y) * image->width + x) * 3] < 100) ++dark;
    EXPECT_GT(dark, (x1 - x0) * (y1 - y0) / 5) << "box " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

}  // namespace
}  // namespace qm::test
