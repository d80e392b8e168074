#include "copy/layered_copies.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <utility>

#include "copy/render_match.h"

namespace qm::copy {

bool drop_unlike_layered_copies(const std::string& source_pdf, const std::vector<bool>& layered, QPDF& clean,
                                CopyPlan& plan) {
  std::vector<std::pair<int, int>> pairs;  // (source page, clean page)
  for (std::size_t at = 0; at < plan.copied.size(); ++at) {
    const auto page = static_cast<std::size_t>(plan.copied[at]);
    if (page < layered.size() && layered[page]) pairs.push_back({plan.copied[at], static_cast<int>(at)});
  }
  if (pairs.empty()) return false;
  const std::vector<bool> alike = pages_look_alike(source_pdf, plan.clean_pdf, pairs);

  QPDFPageDocumentHelper helper(clean);
  std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
  std::vector<bool> drop(plan.copied.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (alike[i]) continue;
    drop[static_cast<std::size_t>(pairs[i].second)] = true;
    plan.picture[static_cast<std::size_t>(pairs[i].first)] = true;
    plan.reasons[static_cast<std::size_t>(pairs[i].first)] = PictureReason::OptionalContent;
    any = true;
  }
  if (!any) return false;
  std::vector<int> kept;
  for (std::size_t at = 0; at < plan.copied.size(); ++at) {
    if (drop[at]) {
      helper.removePage(pages[at]);
    } else {
      kept.push_back(plan.copied[at]);
    }
  }
  plan.copied = std::move(kept);
  return true;
}

}  // namespace qm::copy
