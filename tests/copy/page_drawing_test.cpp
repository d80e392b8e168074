// What a page draws, read from content strings: where the form /F (its box 0 0 100 100, a
// square and a letter in the state it inherits) lands, whether it is drawn plainly, under
// which clip, and what is painted after it.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "copy/page_drawing.h"

namespace qm::copy {
namespace {

struct Expect {
  Box extent;
  bool plain;
  bool clip_rect = true;
  std::size_t paints_after = 0;
};

struct ScanCase {
  std::string name;
  std::string content;
  std::optional<Expect> form;  // none: the content cannot be read the engine's way
};

std::vector<ScanCase> scan_cases() {
  const Box unit{0, 0, 100, 100};
  return {
      {"Plain", "/F Do", Expect{unit, true}},
      {"Scaled", "2 0 0 2 10 10 cm /F Do", Expect{{10, 10, 210, 210}, true}},
      // The engine takes the last operands when more are written than an operator takes.
      {"ExtraMatrixOperands", "1 0 0 1 0 0 2 0 0 2 10 10 cm /F Do", Expect{{10, 10, 210, 210}, true}},
      {"VanishingScale", "0.0001 0 0 0.0001 0 0 cm /F Do", Expect{{0, 0, 0.01, 0.01}, true}},
      {"RectangleClipKeptExact", "0 0 50 50 re W n /F Do", Expect{unit, true, true}},
      {"OtherClipNotExact", "0 0 m 50 0 l 0 50 l h W n /F Do", Expect{unit, true, false}},
      {"InvisibleTextModeReachesTheForm", "3 Tr /F Do", Expect{unit, false}},
      {"HalfOpacity", "/Half gs /F Do", Expect{unit, false}},
      {"SoftMaskKeepsThePlace", "/Masked gs /F Do", Expect{unit, false}},
      {"TransferFunction", "/Transfer gs /F Do", Expect{unit, false}},
      {"PaintedOver", "/F Do 1 1 1 rg 0 0 612 792 re f", Expect{unit, true, true, 1}},
      {"MarkedContentOperandsFromTheEnd", "/Span /OC /L BDC /F Do EMC", Expect{unit, true}},
      {"InlineImageReadBySize", "/F Do BI /W 2 /H 1 /BPC 8 /CS /G ID ab\nEI", Expect{unit, true, true, 1}},
      {"InlineImageHoldingEI", "q 0.5 0 0 0.5 0 0 cm BI /W 8 /H 1 /BPC 8 /CS /G ID abEI Q Q EI /F Do Q", std::nullopt},
      {"MatrixTooShort", "1 0 0 1 cm /F Do", std::nullopt},
  };
}

class PageDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf_.emptyPDF();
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
    states.getKey("/Transfer").replaceKey("/TR2", form_);
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/F", form_);
    resources_.replaceKey("/XObject", xobjects);
  }

  PageDrawing draw(const std::string& content) {
    return draw_page(scanner_, QPDFObjectHandle::newStream(&pdf_, content), resources_, {});
  }

  QPDF pdf_;
  QPDFObjectHandle form_;
  QPDFObjectHandle resources_;
  ContentScanner scanner_;
};

TEST_F(PageDrawingTest, FormsLandWhereTheEngineDrawsThem) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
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
    EXPECT_EQ(form->plain, c.form->plain);
    EXPECT_EQ(form->clip_rect, c.form->clip_rect);
    EXPECT_EQ(drawing.paints.size() - form->end, c.form->paints_after);
  }
}

TEST_F(PageDrawingTest, OptionalContentIsFoundThroughTheLastOperands) {
  EXPECT_TRUE(draw("/Span /OC /L BDC /F Do EMC").optional_content);
  EXPECT_FALSE(draw("/OC /L /Span BDC /F Do EMC").optional_content);
}

TEST_F(PageDrawingTest, ASoftMaskGroupIsDrawnWhereTheMaskIsSetNeverPlainly) {
  const PageDrawing drawing = draw("2 0 0 2 0 0 cm /Masked gs /F Do");
  QPDFObjectHandle group = resources_.getKey("/ExtGState").getKey("/Masked").getKey("/SMask").getKey("/G");
  bool found = false;
  for (const Draw& d : drawing.draws) {
    if (d.id != group.getObjGen()) continue;
    found = true;
    EXPECT_TRUE(d.known);
    EXPECT_FALSE(d.plain);
    EXPECT_NEAR(d.extent.x1, 200, 1e-6);
  }
  EXPECT_TRUE(found);
}

// A form that draws itself, directly or through a glyph, ends where the engine stops it.
TEST_F(PageDrawingTest, SelfDrawingContentEnds) {
  QPDFObjectHandle loop = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, "/L Do"));
  loop.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  loop.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
  resources_.getKey("/XObject").replaceKey("/L", loop);
  const PageDrawing drawing = draw("/L Do");
  // Drawn from the page, and met once more inside itself, where it draws nothing: not followed
  // until the nesting limit.
  std::size_t loops = 0;
  for (const Draw& d : drawing.draws) loops += d.id == loop.getObjGen() ? 1 : 0;
  EXPECT_GE(loops, 1u);
  EXPECT_LE(loops, 2u);
}

// A form that moves to the next line and shows text takes the leading and spacings of its
// caller, however the caller set them: `TD` sets the leading, `"` the word and character
// spacing. Its identity differs exactly when what it draws does.
TEST_F(PageDrawingTest, InheritedTextParametersAsTheEngineSetsThem) {
  auto form = [&](const std::string& name, const std::string& content) {
    QPDFObjectHandle f = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, content));
    f.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    f.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    resources_.getKey("/XObject").replaceKey(name, f);
    return f;
  };
  const QPDFObjectHandle takes = form("/T", "BT 0 50 Td (A) ' ET");
  const QPDFObjectHandle sets = form("/U", "BT 0 50 TD 1 2 (A) \" ET");
  auto env = [&](const std::string& content, const QPDFObjectHandle& f) {
    for (const Draw& d : draw(content).draws) {
      if (d.id == f.getObjGen()) return d.env;
    }
    ADD_FAILURE() << "not drawn: " << content;
    return std::string();
  };
  struct Row {
    std::string a, b;
    bool alike;
  };
  const std::vector<Row> rows = {
      {"BT 0 -14 TD ET /T Do", "14 TL /T Do", true},
      {"BT 0 -14 TD ET /T Do", "/T Do", false},
      {"BT 0 -14 TD ET /T Do", "BT 0 -20 TD ET /T Do", false},
      {"BT 2 1 (x) \" ET /T Do", "2 Tw 1 Tc /T Do", true},
      {"BT 2 1 (x) \" ET /T Do", "/T Do", false},
      {"BT 2 1 (x) \" ET /T Do", "2 Tw /T Do", false},
      {"0 Tc 100 Tz /T Do", "/T Do", true},
      // A form that sets them itself does not take them.
      {"20 TL 3 Tw 4 Tc /U Do", "/U Do", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " | " + row.b);
    const QPDFObjectHandle& f = row.a.find("/U") != std::string::npos ? sets : takes;
    EXPECT_EQ(env(row.a, f) == env(row.b, f), row.alike);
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
    const bool used = it != names.by_category.end() && it->second.count(row.name) > 0;
    EXPECT_EQ(used, row.used);
  }
}

}  // namespace
}  // namespace qm::copy
