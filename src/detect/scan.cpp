#include "detect/scan.h"

#include <limits>

#include "detect/page_scan.h"
#include "detect/rules.h"
#include "detect/terms.h"
#include "pdf/engine_document.h"
#include "pdf/page_text_extraction.h"

namespace qm::detect {

namespace {

// Hits and redactions carry 16-bit page numbers.
constexpr int kMaxPages = std::numeric_limits<std::uint16_t>::max() + 1;

}  // namespace

Result<std::vector<Hit>> scan_body(const std::string& path, const std::vector<std::string>& kinds,
                                   const std::vector<std::string>& terms) {
  QM_TRY(term_patterns, compile_terms(terms));
  const std::vector<const DetectionRule*> rules = select_rules(detection_rules(), kinds);
  QM_TRY(document, pdf::open_document(path));
  // Page numbers past 65,535 cannot be told apart in a hit, and a redaction placed on the
  // wrong page would leave the right one unredacted: refuse such a document whole.
  if (document.page_count() > kMaxPages) {
    return fail("This PDF has " + std::to_string(document.page_count()) + " pages; a scan handles at most " +
                std::to_string(kMaxPages) + ".");
  }
  Matcher matcher;
  std::vector<Hit> hits;
  for (int index = 0;; ++index) {
    Result<pdf::EnginePage> page = pdf::load_page(document, index);
    if (!page.ok()) break;
    QM_TRY(text, pdf::page_text_and_boxes(*page));
    QM_TRY_VOID(scan_page(text, static_cast<std::uint16_t>(index), rules, term_patterns, matcher, hits));
  }
  return hits;
}

}  // namespace qm::detect
