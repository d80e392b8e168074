// The copy planner on any source file, with the engine judging what pages show: it returns
// (never crashes, never hangs) with a decision for every page, copies only pages without
// redactions, each once and in order, and the clean document it writes opens and holds exactly
// the copied pages.
//
// Input: two bytes choosing the redacted pages (page i is redacted when bit i % 16 of the
// little-endian mask is set; its top two bits also choose the redaction box of every redacted
// page: the whole page, a box in the middle, a strip at the top, or none), then the source file.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "copy/copy_plan.h"
#include "fuzz_check.h"
#include "pdf/pdfium_binding.h"

namespace {

// The page count as the planner's own reader sees it; -1 when the file cannot be read.
long page_count(const std::string& pdf) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("fuzz", pdf.data(), pdf.size());
    return static_cast<long>(QPDFPageDocumentHelper(q).getAllPages().size());
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The engine judges what copied pages show; where it cannot be bound the planner decides
  // without it, and is fuzzed so.
  static const bool bound = qm::pdf::init(std::nullopt).ok();
  (void)bound;
  if (size < 2) return 0;
  const unsigned mask = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string source(reinterpret_cast<const char*>(data) + 2, size - 2);

  // A file that cannot be read still gets a plan, for the pages the engine found.
  const long counted = page_count(source);
  const std::size_t pages = counted < 0 ? 3 : static_cast<std::size_t>(counted);
  static const std::vector<qm::Rect> kBoxes[4] = {
      {qm::Rect{0, 0, 1, 1}}, {qm::Rect{0.25f, 0.25f, 0.5f, 0.5f}}, {qm::Rect{0, 0, 1, 0.05f}}, {}};
  std::vector<bool> redacted(pages);
  std::vector<qm::copy::PageRedactions> wanted(pages);
  for (std::size_t i = 0; i < pages; ++i) {
    redacted[i] = (mask >> (i % 16)) & 1U;
    wanted[i].redacted = redacted[i];
    if (redacted[i]) wanted[i].boxes = kBoxes[mask >> 14];
  }

  const qm::copy::CopyPlan plan = qm::copy::plan_from_saved(source, wanted);

  QM_FUZZ_CHECK(plan.reasons.size() == pages, "one reason per page");
  std::vector<bool> copied(pages);
  int previous = -1;
  for (int page : plan.copied) {
    QM_FUZZ_CHECK(page > previous, "copied pages ascend, each once");
    QM_FUZZ_CHECK(static_cast<std::size_t>(page) < pages, "a copied page is a page of the source");
    QM_FUZZ_CHECK(!redacted[page], "a redacted page is never copied");
    QM_FUZZ_CHECK(!plan.pictured(static_cast<std::size_t>(page)), "no page is both copied and a picture");
    copied[page] = true;
    previous = page;
  }
  for (std::size_t i = 0; i < pages; ++i) {
    if (redacted[i]) {
      QM_FUZZ_CHECK(!plan.pictured(i), "a redacted page is not among the pictures of pages without redactions");
    } else {
      QM_FUZZ_CHECK(copied[i] || plan.pictured(i), "a page without redactions is copied or made a picture");
    }
  }

  QM_FUZZ_CHECK(plan.copied.empty() == plan.clean_pdf.empty(), "a clean document exactly when pages are copied");
  if (!plan.clean_pdf.empty()) {
    QPDF clean;
    clean.setSuppressWarnings(true);
    long clean_pages = -1;
    try {
      clean.processMemoryFile("clean", plan.clean_pdf.data(), plan.clean_pdf.size());
      clean_pages = static_cast<long>(QPDFPageDocumentHelper(clean).getAllPages().size());
    } catch (const std::exception&) {
      QM_FUZZ_CHECK(false, "the clean document opens");
    }
    QM_FUZZ_CHECK(clean_pages == static_cast<long>(plan.copied.size()), "the clean document holds the copied pages");
    QM_FUZZ_CHECK(clean.anyWarnings() == false, "the clean document reads without repairs");
  }
  return 0;
}
