// The engine draws an emptied object as nothing, whether the emptying is appended to the
// source or the source is written again, and everything else as before.

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>
#include <vector>

#include "copy/emptied_copy.h"
#include "copy/engine_view.h"
#include "copy/shown_pixels.h"
#include "produce/produce_fixtures.h"
#include "support/raw_pdf.h"

namespace qm::copy {
namespace {

// A page drawing a form (object 5, a black square at 100 100) and an image (object 6, a dark
// square at 300 100) beside its own black square at 100 300.
std::string source_document() {
  return test::assemble_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 400] >>",
       "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 5 0 R /I 6 0 R >> >> /Contents 4 0 R >>",
       test::pdf_stream("", "/F Do q 50 0 0 50 300 100 cm /I Do Q 0 g 100 300 50 50 re f"),
       test::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 400 400]", "0 g 100 100 50 50 re f"),
       test::pdf_stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                        std::string(1, '\x10'))});
}

// The same file written by qpdf with its cross-reference in a stream.
std::string with_xref_stream(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("source", pdf.data(), pdf.size());
  QPDFWriter writer(q);
  writer.setOutputMemory();
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
  std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

bool dark_at(const Pixels& p, double x, double y) {
  // One pixel a point, y downwards from the top of a 400-point page.
  const int px = static_cast<int>(x), py = static_cast<int>(400 - y);
  return p.rgb[(static_cast<std::size_t>(py) * p.width + px) * 3] < 128;
}

TEST(EmptiedCopy, TheEngineDrawsEmptiedObjectsAsNothing) {
  test::bind_pdf_engine();
  for (const bool appended : {true, false}) {
    SCOPED_TRACE(appended ? "appended" : "written again");
    const std::string source = appended ? source_document() : with_xref_stream(source_document());
    QPDF parsed;
    parsed.processMemoryFile("source", source.data(), source.size());
    // The form and the image by their numbers in this file.
    QPDFObjectHandle page = parsed.getAllPages().at(0);
    QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
    const std::set<QPDFObjGen> objects = {xobjects.getKey("/F").getObjGen(), xobjects.getKey("/I").getObjGen()};
    Emptied emptied = emptied_copy(source, parsed, objects);
    EXPECT_EQ(emptied.appended, appended);
    auto shared = std::make_shared<const std::string>(source);
    auto view = EngineView::open(std::move(emptied.bytes), emptied.appended ? shared : nullptr);
    ASSERT_TRUE(view.ok()) << view.error();
    auto drawn = view->render(0, page_to_display({0, 0, 400, 400}, 0), Matrix{1, 0, 0, -1, 0, 400}, 400, 400);
    ASSERT_TRUE(drawn.ok()) << drawn.error();
    EXPECT_FALSE(dark_at(*drawn, 125, 125)) << "the form still draws";
    EXPECT_FALSE(dark_at(*drawn, 325, 125)) << "the image still draws";
    EXPECT_TRUE(dark_at(*drawn, 125, 325)) << "the page's own square is gone";
  }
}

}  // namespace
}  // namespace qm::copy
