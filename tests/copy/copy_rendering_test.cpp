// Copied pages draw like their source pages where the copy must read a resource the way the
// engine does: colour spaces whose names are also inline-image abbreviations, and one
// graphics state whose soft mask draws with the resources of each page that uses it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "copy/copied_pages.h"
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
std::string stream(const std::string& dict, const std::string& data) { return test::pdf_stream(dict, data); }

constexpr int kWidth = 153;  // about 18 dpi on a letter page
constexpr int kChannelTolerance = 40;

struct RenderCase {
  std::string name;
  std::vector<std::string> objects;
};

std::vector<RenderCase> render_cases() {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  return {
      // `cs` takes /G, /RGB, /CMYK and /I as resource names; only inline images abbreviate.
      {"ColourSpacesNamedLikeAbbreviations",
       {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /ColorSpace << /G [/Indexed /DeviceRGB 1 <FF000000C000>] "
        "/RGB [/Indexed /DeviceRGB 1 <0000FFFFFF00>] >> >> /Contents 4 0 R >>",
        stream("", "/G cs 1 sc 100 400 400 300 re f /RGB cs 0 sc 100 100 400 200 re f")}},
      // Both pages use one graphics state whose mask draws the page's /Lum: white shows the
      // square, black hides it.
      {"SoftMaskDrawingWithEachPagesResources",
       {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources 6 0 R /Contents 7 0 R >>",
        "<< /ExtGState << /Gm 8 0 R >> /XObject << /Lum 10 0 R >> >>",
        "<< /ExtGState << /Gm 8 0 R >> /XObject << /Lum 11 0 R >> >>",
        stream("", "q /Gm gs 0 0 1 rg 100 100 400 400 re f Q"),
        "<< /Type /ExtGState /SMask << /S /Luminosity /G 9 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >>",
               "q 612 0 0 792 0 0 cm /Lum Do Q"),
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF"),
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               std::string(1, '\0'))}},
  };
}

// The share of pixels that differ between the two pages' pictures; 1 when they cannot be had.
double difference(pdf::EnginePage& a, pdf::EnginePage& b) {
  auto left = pdf::render_page_image(a, kWidth);
  auto right = pdf::render_page_image(b, kWidth);
  if (!left.ok() || !right.ok() || left->width != right->width || left->height != right->height) return 1;
  std::size_t differing = 0;
  for (std::size_t at = 0; at + 2 < left->pixels.size(); at += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(left->pixels[at + c]) - int(right->pixels[at + c])) > kChannelTolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing / static_cast<double>(left->pixels.size() / 3);
}

TEST(CopyRendering, CopiedPagesDrawLikeTheirSources) {
  test::bind_pdf_engine();
  test::TempDir dir;
  for (const RenderCase& c : render_cases()) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir.path() / (c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << assemble_pdf(c.objects);
    Job job;
    JobDoc doc;
    doc.path = source.string();
    job.docs = {doc};
    job.out_dir = (dir.path() / ("out-" + c.name)).string();
    job.dpi = 100;
    auto report = produce_body(job, {});
    ASSERT_TRUE(report.ok()) << report.error();

    auto original = pdf::open_document(source.string());
    auto copied = pdf::open_document(report->files.at(0).output);
    ASSERT_TRUE(original.ok() && copied.ok());
    ASSERT_EQ(original->page_count(), copied->page_count());
    // A page that fell back to a picture would draw like its source too.
    auto plan = plan_copies(
        *original, whole_page_redactions(std::vector<bool>(static_cast<std::size_t>(original->page_count()), false)));
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->copied.size(), static_cast<std::size_t>(original->page_count()));
    for (int i = 0; i < original->page_count(); ++i) {
      SCOPED_TRACE(i);
      auto a = pdf::load_page(*original, i);
      auto b = pdf::load_page(*copied, i);
      ASSERT_TRUE(a.ok() && b.ok());
      EXPECT_LT(difference(*a, *b), 0.002);
    }
  }
}

}  // namespace
}  // namespace qm::copy
