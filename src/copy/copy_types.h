#pragma once
// What the production asks the copy layer about a document's pages, and what it answers.

#include <string>
#include <vector>

#include "core/rect.h"

namespace qm::copy {

// What the planner needs to know of one source page besides the file.
struct PageRedactions {
  bool redacted = false;
  std::vector<Rect> boxes;  // the redaction rectangles, fractions of the displayed page
  // The page carries, outside its visible box, words that a box covers on a redacted page.
  bool hidden_redacted_text = false;
};

// Why a page without redactions is produced as a picture.
enum class PictureReason {
  None,
  MarkedStream,       // draws a stream a box hides on a redacted page, not shown whole
  OptionalContent,    // its layers cannot be copied as the view shows them
  TextOutside,        // carries, outside its visible box, text or an image a box hides on a redacted page
  UnreadableContent,  // its content cannot be read the engine's way
  CopyFailed,         // the clean copy of the page could not be made
};

const char* picture_reason_text(PictureReason reason);

struct CopyPlan {
  std::string clean_pdf;               // the clean document, one page per entry of `copied`; empty when none
  std::vector<int> copied;             // 0-based source pages copied, ascending: the clean document's pages
  std::vector<PictureReason> reasons;  // per source page: why it is a picture although it has no redactions, or None

  // Whether source page `page` (which has no redactions) is produced as a picture.
  bool pictured(std::size_t page) const { return page < reasons.size() && reasons[page] != PictureReason::None; }
  // Whether the clean document holds a copy of source page `page`.
  bool holds(int page) const;
};

// Pages redacted whole (`redacted`) or not at all.
std::vector<PageRedactions> whole_page_redactions(const std::vector<bool>& redacted);

}  // namespace qm::copy
