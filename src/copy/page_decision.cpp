#include "copy/page_decision.h"

namespace qm::copy {

PictureReason decide(const PageFacts& page, const DocumentFacts& document) {
  if (page.redacted) return PictureReason::None;
  if (!document.readable) return PictureReason::UnreadableContent;
  // Nothing can leak from one page to another where nothing is redacted, so content that
  // cannot be read is copied as it stands there; what a view hides still must not be carried.
  if (page.unreadable && (document.any_redaction || !document.views_show_all)) return PictureReason::UnreadableContent;
  if (page.optional_content || page.unlike_copy) return PictureReason::OptionalContent;
  if (page.hides_marked) return PictureReason::MarkedStream;
  if (page.text_outside) return PictureReason::TextOutside;
  if (page.copy_failed) return PictureReason::CopyFailed;
  return PictureReason::None;
}

}  // namespace qm::copy
