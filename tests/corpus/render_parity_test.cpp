// Every copied page of a production looks like its source page: for each corpus file that
// opens, the file is produced with Bates stamps and no redactions, and each copied page is
// drawn at about 50 dpi beside its source page, the stamp's corner masked. A page that copied
// too little (a lost font, image, pattern or resource) draws differently.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "corpus/corpus_manifest.h"
#include "pdf/engine_document.h"
#include "pdf/page_render.h"
#include "pdf/pdfium_binding.h"
#include "produce/copied_pages.h"
#include "produce/production.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// Pages compared per document, from the first: keeps the sanitizer build within minutes.
constexpr int kPageCap = 40;
constexpr double kDpi = 50;
// A channel differing by more than this is a different pixel; more than this share of
// different pixels is a different page (edges of glyphs may round differently).
constexpr int kChannelTolerance = 40;
constexpr double kPixelShare = 0.002;
// A page with annotations is copied flattened for print, while the viewer also draws
// annotations that do not print and draws form fields and appearance-less annotations
// itself: small marks of the page may differ.
constexpr double kAnnotatedPixelShare = 0.02;
// The stamp sits in the bottom-right corner of the displayed page (size 10, margin 18).
constexpr double kStampWidth = 160;
constexpr double kStampHeight = 40;

struct Comparison {
  bool drawn = false;
  double share = 0;  // of pixels that differ
};

Comparison compare(pdf::EnginePage& source, pdf::EnginePage& copy) {
  const int width = std::max(1, static_cast<int>(std::lround(source.width() / 72 * kDpi)));
  auto a = pdf::render_page_image(source, width);
  auto b = pdf::render_page_image(copy, width);
  if (!a.ok() || !b.ok() || a->width != b->width || a->height != b->height) return {};
  const double scale = a->width / static_cast<double>(source.width());
  const int mask_x = a->width - static_cast<int>(kStampWidth * scale);
  const int mask_y = a->height - static_cast<int>(kStampHeight * scale);
  std::size_t differing = 0;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      if (x >= mask_x && y >= mask_y) continue;
      const std::size_t at = (static_cast<std::size_t>(y) * a->width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a->pixels[at + c]) - int(b->pixels[at + c])) > kChannelTolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return {true, differing / static_cast<double>(static_cast<std::size_t>(a->width) * a->height)};
}

class RenderParity : public ::testing::TestWithParam<CorpusFile> {};

// Each file prints one line "render parity: <file>: N compared, N differ, N annotated within
// bounds, N pictures" so that a run can be summed up.
TEST_P(RenderParity, CopiedPagesDrawLikeTheirSourcePages) {
  const CorpusFile& file = GetParam();
  if (!file.expected_to_open || !file.password.empty()) GTEST_SKIP() << "not a file that opens as it is";
  ASSERT_TRUE(pdf::init(std::nullopt).ok());
  TempDir dir;
  const std::string path = file.path().string();
  auto source = pdf::open_document(path);
  if (!source.ok() || source->page_count() <= 0) GTEST_SKIP() << "the engine opens no page of it";
  const int pages = source->page_count();
  auto planned = produce::plan_copies(*source, std::vector<bool>(pages, false));
  ASSERT_TRUE(planned.ok()) << planned.error();
  const produce::CopyPlan& plan = *planned;
  const int pictures = static_cast<int>(std::count(plan.picture.begin(), plan.picture.end(), true));

  Job job;
  JobDoc doc;
  doc.path = path;
  job.docs = {doc};
  job.bates = Bates{true, "QMP", 1, 6, "", "br", 10, 18, ""};
  job.out_dir = (dir.path() / "out").string();
  job.dpi = 100;
  auto report = produce::produce_body(job, {});
  // The corpus run holds productions to their error texts.
  if (!report.ok()) GTEST_SKIP() << "not produced: " << report.error();
  auto produced = pdf::open_document(report->files.at(0).output);
  ASSERT_TRUE(produced.ok());

  int compared = 0, differing = 0, annotated_within = 0;
  std::ostringstream details;
  for (int i : plan.copied) {
    if (i >= kPageCap) break;
    auto a = pdf::load_page(*source, i);
    auto b = pdf::load_page(*produced, i);
    if (!a.ok() || !b.ok()) continue;
    const bool annotated = pdf::engine().FPDFPage_GetAnnotCount(a->handle()) > 0;
    const Comparison result = compare(*a, *b);
    if (!result.drawn) continue;
    ++compared;
    if (result.share <= kPixelShare) continue;
    if (annotated && result.share <= kAnnotatedPixelShare) {
      ++annotated_within;
    } else {
      ++differing;
    }
    details << "  page " << i + 1 << (annotated ? " (annotated)" : "") << ": " << result.share * 100
            << "% of pixels differ\n";
  }
  std::cout << "render parity: " << file.file << ": " << compared << " compared, " << differing << " differ, "
            << annotated_within << " annotated within bounds, " << pictures << " pictures\n"
            << details.str();
  EXPECT_EQ(differing, 0) << details.str();
}

INSTANTIATE_TEST_SUITE_P(Files, RenderParity, ::testing::ValuesIn(load_corpus_manifest()),
                         [](const ::testing::TestParamInfo<CorpusFile>& param_info) {
                           return corpus_test_name(param_info.param.file);
                         });

}  // namespace
}  // namespace qm::test
