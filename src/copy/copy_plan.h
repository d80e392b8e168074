#pragma once
// Which pages of a source document are copied and which are produced as pictures, and the
// clean document that holds the copied pages: each one a fresh page of the source page's
// box and rotation drawing one form, which carries the page's content (annotations flattened
// for print) and exactly the objects that content draws, through an allow-list of keys.
//
// The decision starts from the redacted pages: every stream a redacted page draws where a
// box covers it (or where it cannot be told) is marked. A page without redactions becomes a
// picture too when it draws a marked stream without showing plainly all that the box hid,
// has layers that cannot be copied as the reviewer's view shows them (the engine's render of
// the copy against the source's decides), shows text outside its visible box, or its content
// cannot be read; a source that cannot be read at all gives pictures for every page.

#include <string>
#include <vector>

#include "copy/content_scan.h"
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
  std::vector<int> copied;             // 0-based source pages copied, ascending
  std::vector<bool> picture;           // per source page: produced as a picture although it has no redactions
  std::vector<PictureReason> reasons;  // per source page: why, or None
};

// `source` is the whole source file as the engine saves it, so that pages and objects are
// read as the engine (and so the reviewer's viewer) read them; `pages` has one entry per
// page of it.
CopyPlan plan_page_copies(const std::string& source, const std::vector<PageRedactions>& pages);

// The same for pages redacted whole (`redacted`) or not at all.
std::vector<PageRedactions> whole_page_redactions(const std::vector<bool>& redacted);

}  // namespace qm::copy
