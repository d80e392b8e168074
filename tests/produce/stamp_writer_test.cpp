/*
 * Runs StampResources over a hand-built three-page PDF through qpdf and checks the result twice,
 * by the words extracted from each page and by the font dictionaries in the written file. All
 * three pages share one content stream, the first two share one resource dictionary and the third
 * inherits its resources. So the checks show that stamps reach only their own page, that a font
 * name already used is skipped, and that one font object serves every page.
 */
#include "produce/stamp_writer.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>

#include "produce_fixtures.h"
#include "support/raw_pdf.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Three pages: the first two share one resource dictionary whose font dictionary, an object of
// its own, already names a font QMF1; the third inherits its resources from the page tree.
std::string three_pages() {
  // Objects are numbered from 1 in list order, which the references rely on: 6 is the shared
  // resources, 7 the inherited ones, 8 the shared contents, 9 the Times font.
  return test::assemble_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 6 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 6 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 8 0 R >>",
      "<< /Font 10 0 R >>",
      "<< /Font << /QMF1 9 0 R >> >>",
      test::pdf_stream("", "BT /QMF1 20 Tf 50 150 Td (ORIGINAL) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      "<< /QMF1 9 0 R >>",
  });
}

// An identity matrix moved to (x, 20), so stamps on one page sit side by side on the same line.
PlacedStamp stamp(const std::string& font, const std::string& codes, float x) {
  PlacedStamp s;
  s.font = font;
  s.size = 10;
  s.colour = 0xFF000000;
  s.matrix = {1, 0, 0, 1, x, 20};
  s.codes = codes;
  return s;
}

// `pdf` with each page's stamps added, as written by qpdf.
std::string with_stamps(const std::string& pdf, const std::vector<std::vector<PlacedStamp>>& stamps) {
  QPDF doc;
  doc.processMemoryFile("unstamped", pdf.data(), pdf.size());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
  // One StampResources for the whole document, which is what lets the pages share a font object.
  StampResources resources(doc);
  // at() throws if fewer stamp lists than pages are given.
  for (std::size_t i = 0; i < pages.size(); ++i) resources.add_to(pages[i], stamps.at(i));
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

class StampWriter : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// Page 1 gets two stamps in different fonts, page 2 none, page 3 one.
TEST_F(StampWriter, AddsEachPagesStampsWithFontsSharedAndLeavesSharedResourcesAlone) {
  const std::vector<std::vector<PlacedStamp>> stamps = {
      {stamp("Helvetica", "QM1", 200), stamp("Helvetica-Bold", "LEGEND", 20)}, {}, {stamp("Helvetica", "QM3", 200)}};
  const std::string written = with_stamps(three_pages(), stamps);
  const fs::path out = dir_.path() / "stamped.pdf";
  std::ofstream(out, std::ios::binary) << written;

  const std::vector<std::vector<std::string>> words = {
      {"ORIGINAL", "LEGEND", "QM1"}, {"ORIGINAL"}, {"ORIGINAL", "QM3"}};
  for (int page = 1; page <= 3; ++page) {
    std::vector<std::string> found;
    for (const test::BoxWord& w : test::bbox_words(out, page)) found.push_back(w.text);
    // Sorted on both sides because extraction order is not part of what is checked.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = words[page - 1];
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "page " << page;
  }

  QPDF pdf;
  pdf.processMemoryFile("stamped", written.data(), written.size());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  auto fonts = [&](int i) { return pages[i].getAttribute("/Resources", false).getKey("/Font"); };
  // The name already taken keeps its font; the page that got no stamp keeps its resources.
  EXPECT_EQ(fonts(0).getKey("/QMF1").getKey("/BaseFont").getName(), "/Times-Roman");
  // Pages 1 and 2 started with the same resource object; page 2 still having only QMF1 shows page
  // 1's additions did not land in that shared object.
  EXPECT_EQ(fonts(1).getKeys(), std::set<std::string>{"/QMF1"});
  QPDFObjectHandle regular = fonts(0).getKey("/QMF2");
  EXPECT_EQ(regular.getKey("/BaseFont").getName(), "/Helvetica");
  EXPECT_EQ(regular.getKey("/Encoding").getName(), "/WinAnsiEncoding");
  EXPECT_EQ(fonts(0).getKey("/QMF3").getKey("/BaseFont").getName(), "/Helvetica-Bold");
  // One Helvetica for the whole document.
  EXPECT_EQ(fonts(2).getKey("/QMF2").getObjGen(), regular.getObjGen());
}

}  // namespace
}  // namespace qm::produce
