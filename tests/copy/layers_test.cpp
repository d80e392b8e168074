// Layers as the reviewer's view shows them: the view's evaluation of groups and membership
// dictionaries agrees with what the engine draws, a copy of a layered page with no box anywhere
// stays text and shows exactly what the view shows, and the render that judges such copies
// tells a word left out from the rounding of drawing the same content through a form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "copy/copied_pages.h"
#include "copy/layer_view.h"
#include "copy/layered_copies.h"
#include "copy/render_match.h"
#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "produce/produce_fixtures.h"
#include "produce/production.h"
#include "support/raw_pdf.h"
#include "support/test_support.h"

namespace qm::copy {
using namespace qm::produce;
namespace {

namespace fs = std::filesystem;
using test::assemble_pdf;
using ::testing::HasSubstr;
using ::testing::Not;
std::string stream(const std::string& dict, const std::string& data) { return test::pdf_stream(dict, data); }

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Whether the engine's view paints the page's centre: the page fills itself black inside
// the marked-content section of `membership`.
bool engine_shows(const std::string& pdf) {
  auto doc = pdf::open_memory_document(pdf);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return false;
  auto page = pdf::load_page(*doc, 0);
  EXPECT_TRUE(page.ok());
  if (!page.ok()) return false;
  auto image = pdf::render_page_image(*page, 100);
  EXPECT_TRUE(image.ok());
  if (!image.ok()) return false;
  const std::size_t centre = (static_cast<std::size_t>(image->height / 2) * image->width + image->width / 2) * 3;
  return image->pixels[centre] < 128;
}

// Groups: 5 on by default, 6 off in /D, 7 listed off but shown by its usage for viewing, 8
// hidden by its usage, 9 not listed in /OCGs, 10 on only for design, 11 off in the first
// configuration meant for viewing though on in /D.
struct ViewRow {
  std::string name;
  std::string membership;  // the value of /M in the page's /Properties
};

std::vector<ViewRow> view_rows() {
  return {
      {"GroupOn", "5 0 R"},
      {"GroupOffInDefault", "6 0 R"},
      {"UsageShowsForViewing", "7 0 R"},
      {"UsageHides", "8 0 R"},
      {"GroupNotListed", "9 0 R"},
      {"GroupForDesignOnly", "10 0 R"},
      {"ViewConfigurationHides", "11 0 R"},
      {"AnyOnOfOnAndOff", "<< /Type /OCMD /OCGs [5 0 R 6 0 R] >>"},
      {"AllOnOfOnAndOff", "<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AllOn >>"},
      {"AnyOffOfOnAndOff", "<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOff >>"},
      {"AllOffOfOn", "<< /Type /OCMD /OCGs [5 0 R] /P /AllOff >>"},
      {"AllOffOfOff", "<< /Type /OCMD /OCGs 6 0 R /P /AllOff >>"},
      {"NoGroups", "<< /Type /OCMD /OCGs [] /P /AnyOn >>"},
      {"UnknownPolicy", "<< /Type /OCMD /OCGs [5 0 R] /P /Sometimes >>"},
      {"NotOn", "<< /Type /OCMD /VE [/Not 5 0 R] >>"},
      {"AndOnOff", "<< /Type /OCMD /VE [/And 5 0 R 6 0 R] >>"},
      {"OrNested", "<< /Type /OCMD /VE [/Or 6 0 R [/Not 6 0 R]] >>"},
      {"ExpressionOverPolicy", "<< /Type /OCMD /OCGs [5 0 R] /VE [/Not 5 0 R] >>"},
      {"UnknownOperator", "<< /Type /OCMD /VE [/Xor 5 0 R] >>"},
      {"TypeOmitted", "<< /Name (G) >>"},
  };
}

std::string view_document(const std::string& membership) {
  return assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 11 0 R] "
      "/D << /OFF [6 0 R 7 0 R] >> /Configs [<< /Name (Print) /Intent /Design /OFF [5 0 R] >> "
      "<< /Intent [/Design /View] /OFF [6 0 R 7 0 R 11 0 R] >>] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Properties << /M " + membership + " >> >> /Contents 4 0 R >>",
      stream("", "/OC /M BDC 0 0 200 200 re f EMC"),
      "<< /Type /OCG /Name (On) >>",
      "<< /Type /OCG /Name (Off) >>",
      "<< /Type /OCG /Name (Shown) /Usage << /View << /ViewState /ON >> /Print << /PrintState /OFF >> >> >>",
      "<< /Type /OCG /Name (Hidden) /Usage << /View << /ViewState /OFF >> >> >>",
      "<< /Type /OCG /Name (Unlisted) /Usage << /Print << /PrintState /OFF >> >> >>",
      "<< /Type /OCG /Name (Design) /Intent /Design >>",
      "<< /Type /OCG /Name (Configured) >>",
  });
}

TEST(LayerView, AgreesWithWhatTheEngineDraws) {
  test::bind_pdf_engine();
  for (const ViewRow& row : view_rows()) {
    SCOPED_TRACE(row.name);
    const std::string pdf = view_document(row.membership);
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile(row.name.c_str(), pdf.data(), pdf.size());
    LayerView view(doc);
    QPDFObjectHandle m = doc.getObjectByID(3, 0).getKey("/Resources").getKey("/Properties").getKey("/M");
    const Seen seen = view.membership(m);
    ASSERT_NE(seen, Seen::Unknown);
    EXPECT_EQ(seen == Seen::Shown, engine_shows(pdf));
  }
}

class LayerCopies : public ::testing::Test {
 protected:
  void SetUp() override { test::bind_pdf_engine(); }

  fs::path produce(const std::string& name, const std::string& pdf) {
    const fs::path source = dir_.path() / (name + ".pdf");
    std::ofstream(source, std::ios::binary) << pdf;
    Job job;
    JobDoc doc;
    doc.path = source.string();
    job.docs = {doc};
    job.out_dir = (dir_.path() / ("out-" + name)).string();
    job.dpi = 100;
    auto report = produce_body(job, {});
    EXPECT_TRUE(report.ok()) << report.error();
    return report.ok() ? fs::path(report->files.at(0).output) : fs::path();
  }

  test::TempDir dir_;
};

// A manual's watermark layer, off in the default configuration but shown for viewing by its
// usage, and a draft layer that the view hides, in a document with no redaction at all.
TEST_F(LayerCopies, WithoutAnyBoxTheCopyShowsWhatTheViewShows) {
  const std::string pdf = assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R 7 0 R] /AS [<< /Event "
      "/View /OCGs [6 0 R] /Category [/View] >> << /Event /Print /OCGs [6 0 R] /Category [/Print] >>] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /Properties << /W 6 0 R /D 7 0 R >> "
      "/XObject << /Draft 8 0 R >> >> /Contents 4 0 R >>",
      stream("",
             "/OC /W BDC 0.5 g 300 100 200 200 re f BT /F1 24 Tf 72 500 Td (WATERMARK) Tj ET EMC "
             "/OC /D BDC 0 g 100 100 100 100 re f EMC /Draft Do "
             "0 g BT /F1 24 Tf 72 700 Td (VISIBLE) Tj ET"),
      kFont,
      "<< /Type /OCG /Name (Watermark) /Usage << /View << /ViewState /ON >> /Print << /PrintState /OFF >> >> >>",
      "<< /Type /OCG /Name (Draft) >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC 7 0 R /Resources << /Font << /F1 5 0 R >> >>",
             "BT /F1 24 Tf 72 400 Td (SECRETDRAFT) Tj ET"),
  });
  const fs::path source = dir_.path() / "plan.pdf";
  std::ofstream(source, std::ios::binary) << pdf;
  {
    auto doc = pdf::open_document(source.string());
    ASSERT_TRUE(doc.ok());
    auto plan = plan_copies(*doc, whole_page_redactions({false}));
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->reasons.at(0), PictureReason::None);
  }

  const fs::path out = produce("watermark", pdf);
  ASSERT_FALSE(out.empty());
  const std::vector<std::string> texts = test::engine_page_texts(out);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_THAT(texts[0], HasSubstr("VISIBLE"));
  EXPECT_THAT(texts[0], HasSubstr("WATERMARK"));
  EXPECT_THAT(texts[0], Not(HasSubstr("SECRETDRAFT")));
  const std::string json = test::run_output("qpdf --json " + test::shell_quote(out.string()));
  for (const char* key : {"\"/OC\"", "\"/OCProperties\"", "\"/OCGs\""}) EXPECT_THAT(json, Not(HasSubstr(key)));

  // The watermark's grey square stays; the draft's black square is gone.
  auto doc = pdf::open_document(out.string());
  ASSERT_TRUE(doc.ok());
  auto page = pdf::load_page(*doc, 0);
  ASSERT_TRUE(page.ok());
  auto image = pdf::render_page_image(*page, 612);
  ASSERT_TRUE(image.ok());
  auto at = [&](int x, int y) { return int(image->pixels[(static_cast<std::size_t>(792 - y) * 612 + x) * 3]); };
  EXPECT_NEAR(at(400, 200), 128, 24);
  EXPECT_GT(at(150, 150), 230);
}

// The judge of layered copies: the same content drawn through a form looks alike; a short
// word of small type left out, or another page size, does not.
TEST(RenderMatch, TellsAWordLeftOutFromTheSameContentThroughAForm) {
  test::bind_pdf_engine();
  auto page = [](const std::string& content, const std::string& media = "[0 0 612 792]") {
    return assemble_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox " + media + " >>",
                         "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Fm0 6 0 R "
                         ">> >> /Contents 4 0 R >>",
                         stream("", content), kFont,
                         stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
                                ">> >>",
                                "BT /F1 24 Tf 72 700 Td (VISIBLE) Tj ET BT /F1 8 Tf 300 300 Td (note) Tj ET")});
  };
  const std::string body = "BT /F1 24 Tf 72 700 Td (VISIBLE) Tj ET";
  const std::string source = page(body + " BT /F1 8 Tf 300 300 Td (note) Tj ET");
  struct Row {
    std::string name;
    std::string copy;
    bool alike;
  };
  const std::vector<Row> rows = {
      {"ThroughAForm", page("q /Fm0 Do Q"), true},
      {"SmallWordLeftOut", page(body), false},
      {"SmallWordMoved", page(body + " BT /F1 8 Tf 300 310 Td (note) Tj ET"), false},
      {"OtherPageSize", page("q /Fm0 Do Q", "[0 0 612 800]"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pages_look_alike(source, row.copy, {{0, 0}}).at(0), row.alike);
  }
}

// Only a page that had layers is held against its source, and one whose copy looks unlike it
// is named, whichever of the clean document's pages it is.
TEST(LayeredCopies, ACopyUnlikeItsSourceIsFound) {
  test::bind_pdf_engine();
  auto pages = [](const std::vector<std::string>& words) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const int page = 4 + 2 * static_cast<int>(i);
      kids += std::to_string(page) + " 0 R ";
      objects.push_back("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                        std::to_string(page + 1) + " 0 R >>");
      objects.push_back(stream("", "BT /F1 24 Tf 72 700 Td (" + words[i] + ") Tj ET"));
      if (i == 0) objects.insert(objects.begin() + 2, kFont);
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(words.size()) + " /MediaBox [0 0 612 792] >>";
    return assemble_pdf(objects);
  };
  const std::string source = pages({"ONE", "TWO", "THREE"});
  struct Row {
    std::string name;
    std::vector<bool> layered;
    std::vector<int> unlike;
  };
  // The clean document holds ONE, CHANGED, THREE: only a layered page two is judged unlike.
  const std::vector<Row> rows = {
      {"LayeredPageUnlike", {false, true, true}, {1}},
      {"UnlikePageWithoutLayers", {true, false, true}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string copy = pages({"ONE", "CHANGED", "THREE"});
    EXPECT_EQ(unlike_layered_copies(source, row.layered, copy, {0, 1, 2}), row.unlike);
  }
}

}  // namespace
}  // namespace qm::copy
