#include "copy/page_decision.h"

namespace qm::copy {

PictureReason decide(const PageFacts& page, const DocumentFacts& document) {
  if (page.redacted) return PictureReason::None;
  if (page.unreadable) {
    // Nothing can leak from one page to another where nothing is redacted; what a view hides
    // still must not be carried.
    return document.any_redaction || !document.views_show_all ? PictureReason::UnreadableContent : PictureReason::None;
  }
  if (page.optional_content) return PictureReason::OptionalContent;
  if (page.hides_marked) return PictureReason::MarkedStream;
  if (page.text_outside) return PictureReason::TextOutside;
  return PictureReason::None;
}

}  // namespace qm::copy
