#pragma once
// The one decision of what becomes of a page without redactions, from facts gathered once:
// every reason a page becomes a picture is given here and nowhere else.

#include "copy/copy_types.h"

namespace qm::copy {

// What was found about one page.
struct PageFacts {
  bool redacted = false;
  bool unreadable = false;        // its content cannot be read the engine's way
  bool optional_content = false;  // the view may hide some of its content, which a copy would show
  bool unlike_copy = false;       // its layers removed, the engine draws its copy unlike it
  bool hides_marked = false;      // draws what a box hid elsewhere without the engine showing it here
  bool text_outside = false;      // carries, outside its visible box, what a box hid elsewhere
  bool copy_failed = false;       // its clean copy could not be made
};

// What was found about the whole document.
struct DocumentFacts {
  bool readable = true;  // the file could be read page by page
  bool any_redaction = false;
  bool views_show_all = true;  // no view the engine may choose hides any optional content
};

// Why the page becomes a picture, or None when it is copied (or burned, being redacted).
PictureReason decide(const PageFacts& page, const DocumentFacts& document);

}  // namespace qm::copy
