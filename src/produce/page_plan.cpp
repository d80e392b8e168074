#include "produce/page_plan.h"

#include <algorithm>

#include "core/panic.h"

namespace qm::produce {

std::vector<PagePlan> plan_pages(const JobDoc& doc, int page_count) {
  std::vector<PagePlan> pages(static_cast<std::size_t>(std::max(page_count, 0)));
  for (const Redaction& r : doc.redactions) {
    if (r.page < pages.size()) pages[r.page].redactions.push_back(&r);
  }
  return pages;
}

std::vector<copy::PageRedactions> copy_requests(const std::vector<PagePlan>& pages) {
  std::vector<copy::PageRedactions> requests(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    requests[i].redacted = !pages[i].redactions.empty();
    for (const Redaction* r : pages[i].redactions) {
      requests[i].boxes.insert(requests[i].boxes.end(), r->rects.begin(), r->rects.end());
    }
  }
  return requests;
}

void mark_pictures(std::vector<PagePlan>& pages, const copy::CopyPlan& copies) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Pages that copying could make carry what the reviewer did not see are pictures too,
    // with nothing painted on them.
    pages[i].in_clean_copy = copies.holds(static_cast<int>(i));
    // The clean copy's pages are matched to source pages by their order alone.
    if (pages[i].in_clean_copy && !pages[i].redactions.empty()) throw Panic("a redacted page in the clean copy");
    pages[i].picture = !pages[i].no_area && !pages[i].in_clean_copy;
  }
}

std::vector<RedactedPage> pictured_pages(const std::vector<PagePlan>& pages) {
  std::vector<RedactedPage> pictured;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].picture) pictured.push_back({static_cast<int>(i), pages[i].redactions});
  }
  return pictured;
}

}  // namespace qm::produce
