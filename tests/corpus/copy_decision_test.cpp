// Real documents whose pages need nothing stay text: with their last page redacted (or with
// no redaction at all), every other page is copied, with its text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copy/copied_pages.h"
#include "corpus/corpus_manifest.h"
#include "corpus/page_texts.h"
#include "pdf/engine_document.h"
#include "pdf/pdfium_binding.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

struct Kept {
  std::string file;
  bool redact_last;  // else nothing is redacted
};

// Pages sharing their content with the redacted page and drawing it plainly, unusual page
// boxes, pages with soft masks, and a page of annotations of many kinds.
const std::vector<Kept> kKept = {
    {"qpdf-duplicate-pages.pdf", true}, {"pdfjs-hello_world_rotated.pdf", true}, {"qpdf-boxes.pdf", true},
    {"pdfjs-issue12963.pdf", true},     {"pdfjs-issue14438.pdf", false},
};

TEST(CopyDecision, PagesThatNeedNothingAreCopied) {
  ASSERT_TRUE(pdf::init(std::nullopt).ok());
  TempDir dir;
  for (const Kept& kept : kKept) {
    SCOPED_TRACE(kept.file);
    auto doc = pdf::open_document((corpus_dir() / kept.file).string());
    ASSERT_TRUE(doc.ok()) << doc.error();
    const int pages = doc->page_count();
    ASSERT_GT(pages, 0);
    std::vector<copy::PageRedactions> wanted(static_cast<std::size_t>(pages));
    if (kept.redact_last) {
      wanted.back().redacted = true;
      wanted.back().boxes = {Rect{0.3f, 0.4f, 0.4f, 0.1f}};
    }
    auto plan = copy::plan_copies(*doc, wanted);
    ASSERT_TRUE(plan.ok()) << plan.error();
    for (int i = 0; i < pages; ++i) {
      if (wanted[i].redacted) continue;
      EXPECT_FALSE(plan->pictured(i)) << "page " << i + 1 << ": " << copy::picture_reason_text(plan->reasons[i]);
    }
    // The clean copy reads as its sources, page for page.
    if (plan->copied.empty()) continue;
    const std::filesystem::path clean = dir.path() / ("clean-" + kept.file);
    std::ofstream(clean, std::ios::binary) << plan->clean_pdf;
    const int last = plan->copied.back() + 1;
    const PageTexts source = read_page_texts(corpus_dir() / kept.file, last);
    const PageTexts copied = read_page_texts(clean, static_cast<int>(plan->copied.size()));
    ASSERT_TRUE(source.error.empty() && copied.error.empty()) << source.error << copied.error;
    ASSERT_EQ(copied.pages.size(), plan->copied.size());
    for (std::size_t k = 0; k < plan->copied.size(); ++k) {
      const std::size_t from = static_cast<std::size_t>(plan->copied[k]);
      ASSERT_LT(from, source.pages.size());
      EXPECT_EQ(text_difference(source.pages[from], copied.pages[k], "", true), "") << "page " << from + 1;
    }
  }
}

}  // namespace
}  // namespace qm::test
