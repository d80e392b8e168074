// What a page draws, read from content strings: where the form /F (its box 0 0 100 100, a
// square and a letter in the state it inherits) lands, and under which clip.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "copy/page_drawing.h"

namespace qm::copy {
namespace {

// Where the form's box lands in page space, and the bounds of the clip in force at its Do; the
// default unbounded box stands for no clip.
struct Expect {
  Box extent;
  Box clip = unbounded_box();  // bounds of the clip the form is drawn under
};

struct ScanCase {
  std::string name;
  std::string content;
  std::optional<Expect> form;  // none: the content cannot be read the engine's way
};

// Worked cases: Scaled maps the box 0..100 through scale 2 and shift 10 to 10..210; VanishingScale
// gives 100 × 0.0001 = 0.01; in RectangleClipThroughItsMatrix the clip 0..50 is drawn under scale
// 2, giving 0..100, while the form sits under 2 × 0.25 = 0.5, giving 0..50; MatrixTooShort gives
// cm four operands and must throw, as must the inline image whose data bytes hold EI.
std::vector<ScanCase> scan_cases() {
  const Box unit{0, 0, 100, 100};
  return {
      {"Plain", "/F Do", Expect{unit}},
      {"Scaled", "2 0 0 2 10 10 cm /F Do", Expect{{10, 10, 210, 210}}},
      // The engine takes the last operands when more are written than an operator takes.
      {"ExtraMatrixOperands", "1 0 0 1 0 0 2 0 0 2 10 10 cm /F Do", Expect{{10, 10, 210, 210}}},
      {"VanishingScale", "0.0001 0 0 0.0001 0 0 cm /F Do", Expect{{0, 0, 0.01, 0.01}}},
      {"RectangleClip", "0 0 50 50 re W n /F Do", Expect{unit, {0, 0, 50, 50}}},
      {"RectangleClipThroughItsMatrix", "2 0 0 2 0 0 cm 0 0 50 50 re W n 0.25 0 0 0.25 0 0 cm /F Do",
       Expect{{0, 0, 50, 50}, {0, 0, 100, 100}}},
      {"OtherClipWithinItsBounds", "0 0 m 50 0 l 0 50 l h W n /F Do", Expect{unit, {0, 0, 50, 50}}},
      {"ClipLastsUntilRestored", "q 0 0 50 50 re W n Q /F Do", Expect{unit}},
      {"PathWithoutClipClipsNothing", "0 0 50 50 re f /F Do", Expect{unit}},
      {"InvisibleTextModeReachesTheForm", "3 Tr /F Do", Expect{unit}},
      {"HalfOpacity", "/Half gs /F Do", Expect{unit}},
      {"SoftMaskKeepsThePlace", "/Masked gs /F Do", Expect{unit}},
      {"TransferFunction", "/Transfer gs /F Do", Expect{unit}},
      {"PaintedOver", "/F Do 1 1 1 rg 0 0 612 792 re f", Expect{unit}},
      {"MarkedContentOperandsFromTheEnd", "/Span /OC /L BDC /F Do EMC", Expect{unit}},
      {"InlineImageReadBySize", "/F Do BI /W 2 /H 1 /BPC 8 /CS /G ID ab\nEI", Expect{unit}},
      {"InlineImageHoldingEI", "q 0.5 0 0 0.5 0 0 cm BI /W 8 /H 1 /BPC 8 /CS /G ID abEI Q Q EI /F Do Q", std::nullopt},
      {"MatrixTooShort", "1 0 0 1 cm /F Do", std::nullopt},
  };
}

// Builds one empty document holding the form /F, a white 100 by 100 soft-mask group, and resources
// with graphics states /Half, /Transfer and /Masked, an optional-content property /L and the
// XObject /F.
class PageDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf_.emptyPDF();
    // Made indirect so that its object id names its Draw in the results.
    form_ = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, "0 0 100 100 re f BT (A) Tj ET"));
    form_.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form_.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    QPDFObjectHandle group = QPDFObjectHandle::newStream(&pdf_, "1 g 0 0 100 100 re f");
    group.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    resources_ = QPDFObjectHandle::parse(
        "<< /ExtGState << /Half << /ca 0.5 >> /Transfer << /TR /Identity /TR2 /Identity >> >> "
        "/Properties << /L << /Type /OCG /Name (L) >> >> >>");
    QPDFObjectHandle states = resources_.getKey("/ExtGState");
    QPDFObjectHandle masked = QPDFObjectHandle::parse("<< /SMask << /S /Luminosity >> >>");
    masked.getKey("/SMask").replaceKey("/G", group);
    states.replaceKey("/Masked", masked);
    // /TR2 now refers to the form stream itself, so the TransferFunction case checks that the form
    // is still found placed at its unit box while a graphics state also refers to it.
    states.getKey("/Transfer").replaceKey("/TR2", form_);
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/F", form_);
    resources_.replaceKey("/XObject", xobjects);
  }

  // Each call scans a new content stream with the shared scanner and the fixture's resources.
  PageDrawing draw(const std::string& content) {
    return draw_page(scanner_, QPDFObjectHandle::newStream(&pdf_, content), resources_);
  }

  QPDF pdf_;
  QPDFObjectHandle form_;
  QPDFObjectHandle resources_;
  ContentScanner scanner_;
};

// The loop keeps the last Draw with the form's id; extents are compared within 1e-6, while clip
// bounds must match exactly.
TEST_F(PageDrawingTest, FormsLandWhereTheEngineDrawsThem) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
    // A case with no expected form must make the scan throw std::runtime_error instead of
    // returning a drawing.
    if (!c.form) {
      EXPECT_THROW(draw(c.content), std::runtime_error);
      continue;
    }
    const PageDrawing drawing = draw(c.content);
    const Draw* form = nullptr;
    for (const Draw& d : drawing.draws) {
      if (d.id == form_.getObjGen()) form = &d;
    }
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->placed);
    EXPECT_TRUE(form->known);
    EXPECT_NEAR(form->extent.x0, c.form->extent.x0, 1e-6);
    EXPECT_NEAR(form->extent.y0, c.form->extent.y0, 1e-6);
    EXPECT_NEAR(form->extent.x1, c.form->extent.x1, 1e-6);
    EXPECT_NEAR(form->extent.y1, c.form->extent.y1, 1e-6);
    EXPECT_EQ(form->clip.x0, c.form->clip.x0);
    EXPECT_EQ(form->clip.y0, c.form->clip.y0);
    EXPECT_EQ(form->clip.x1, c.form->clip.x1);
    EXPECT_EQ(form->clip.y1, c.form->clip.y1);
  }
}

// BDC takes its last two operands as tag and property: /OC /L marks optional content, while /OC /L
// /Span reads as tag /L with property /Span.
TEST_F(PageDrawingTest, OptionalContentIsFoundThroughTheLastOperands) {
  EXPECT_TRUE(draw("/Span /OC /L BDC /F Do EMC").optional_content);
  EXPECT_FALSE(draw("/OC /L /Span BDC /F Do EMC").optional_content);
}

// The scale of 2 set before the gs carries the group's 0..100 box to 0..200, so its right edge is
// 200.
TEST_F(PageDrawingTest, ASoftMaskGroupIsDrawnWhereTheMaskIsSet) {
  const PageDrawing drawing = draw("2 0 0 2 0 0 cm /Masked gs /F Do");
  QPDFObjectHandle group = resources_.getKey("/ExtGState").getKey("/Masked").getKey("/SMask").getKey("/G");
  bool found = false;
  for (const Draw& d : drawing.draws) {
    if (d.id != group.getObjGen()) continue;
    found = true;
    EXPECT_TRUE(d.known);
    EXPECT_NEAR(d.extent.x1, 200, 1e-6);
  }
  EXPECT_TRUE(found);
}

// A form that draws itself, directly or through a glyph, ends where the engine stops it.
TEST_F(PageDrawingTest, SelfDrawingContentEnds) {
  // A 10 by 10 form whose only content draws /L, which the next lines bind to itself in the
  // XObject resources.
  QPDFObjectHandle loop = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, "/L Do"));
  loop.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  loop.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
  resources_.getKey("/XObject").replaceKey("/L", loop);
  const PageDrawing drawing = draw("/L Do");
  // Drawn from the page, and met once more inside itself, where it draws nothing: not followed
  // until the nesting limit.
  std::size_t loops = 0;
  // At least the page's own draw must be recorded, and at most one more from inside itself.
  for (const Draw& d : drawing.draws) loops += d.id == loop.getObjGen() ? 1 : 0;
  EXPECT_GE(loops, 1u);
  EXPECT_LE(loops, 2u);
}

// What a Type 3 glyph draws is drawn wherever text shows it, however often the same font was
// chosen or shown before, inside its own glyphs or another font's: the form /S its glyph draws
// is placed on the page, not only carried along.
TEST_F(PageDrawingTest, GlyphsDrawWhereTextShowsThem) {
  auto stream = [&](const std::string& content) {
    return pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, content));
  };
  // A Type 3 font whose codes 97 and 98 map to glyphs /a and /b, both drawing the given content,
  // with a FontMatrix of 0.1 over a 10 by 10 box.
  auto type3 = [&](const std::string& glyph) {
    QPDFObjectHandle font = pdf_.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
        "/Encoding << /Differences [97 /a 98 /b] >> /FirstChar 97 /LastChar 98 /Widths [10 10] >>"));
    QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
    procs.replaceKey("/a", stream(glyph));
    procs.replaceKey("/b", stream(glyph));
    font.replaceKey("/CharProcs", procs);
    return font;
  };
  QPDFObjectHandle secret = stream("0 0 10 10 re f");
  secret.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  secret.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
  resources_.getKey("/XObject").replaceKey("/S", secret);
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  // /Self's glyph draws /S and shows its own font again; /Outer's glyph shows /Inner's glyph b,
  // which draws /S, so /S is reached one font deeper.
  fonts.replaceKey("/Self", type3("10 0 d0 /S Do BT /Self 12 Tf (a) Tj ET"));
  fonts.replaceKey("/Outer", type3("10 0 d0 BT /Inner 12 Tf (b) Tj ET"));
  fonts.replaceKey("/Inner", type3("10 0 d0 /S Do"));
  resources_.replaceKey("/Font", fonts);
  struct Row {
    std::string content;
    bool placed;
  };
  const std::vector<Row> rows = {
      {"BT /Self 12 Tf (a) Tj ET", true},
      {"BT /Outer 12 Tf (a) Tj ET", true},
      {"BT /Outer 12 Tf (a) Tj (a) Tj ET", true},
      {"BT /Inner 12 Tf ET BT /Outer 12 Tf (a) Tj ET", true},
      // Chosen and never shown: carried with the page, drawn nowhere.
      {"BT /Outer 12 Tf ET", false},
      {"BT /Outer 12 Tf 3 Tr ET", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    // Each Draw of /S sets placed or carried by its placed flag; every row expects an unplaced
    // record as well, even where the form is also placed.
    bool carried = false, placed = false;
    for (const Draw& d : draw(row.content).draws) {
      if (d.id != secret.getObjGen()) continue;
      (d.placed ? placed : carried) = true;
    }
    EXPECT_TRUE(carried);
    EXPECT_EQ(placed, row.placed);
  }
}

// The resources a copy carries are the ones the engine looks up for the content.
TEST_F(PageDrawingTest, ResourceNamesAsTheEngineLooksThemUp) {
  struct Row {
    std::string content;
    std::string category;
    std::string name;
    bool used;
  };
  // Device names and the inline image abbreviation /G are not looked up, while /CS1 and an indexed
  // space's base /CS0 are; Tf and Do use only their last operands, so /X and /A are never resource
  // names.
  const std::vector<Row> rows = {
      {"/G cs 1 sc", "/ColorSpace", "/G", true},
      {"/RGB CS 1 SC", "/ColorSpace", "/RGB", true},
      {"/DeviceRGB cs 1 0 0 sc", "/ColorSpace", "/DeviceRGB", false},
      {"BI /W 1 /H 1 /BPC 8 /CS /G ID a EI", "/ColorSpace", "/G", false},
      {"BI /W 1 /H 1 /BPC 8 /CS /CS1 ID a EI", "/ColorSpace", "/CS1", true},
      {"BI /W 1 /H 1 /BPC 8 /CS [/I /CS0 1 <0000000000FF>] ID a EI", "/ColorSpace", "/CS0", true},
      {"/X /F1 12 Tf", "/Font", "/F1", true},
      {"/X /F1 12 Tf", "/Font", "/X", false},
      {"/A /B Do", "/XObject", "/B", true},
      {"/A /B Do", "/XObject", "/A", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content + " " + row.name);
    const ResourceNames& names = scanner_.names_of(QPDFObjectHandle::newStream(&pdf_, row.content));
    auto it = names.by_category.find(row.category);
    // A name counts as used only when its category is present and holds it.
    const bool used = it != names.by_category.end() && it->second.count(row.name) > 0;
    EXPECT_EQ(used, row.used);
  }
}

}  // namespace
}  // namespace qm::copy
