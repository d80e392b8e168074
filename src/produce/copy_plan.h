#pragma once
// Which pages of a source document are copied and which are produced as pictures, and the
// clean document that holds the copied pages: each one a fresh page of the source page's
// box and rotation drawing one form, which carries the page's content (annotations flattened
// for print) and exactly the objects that content draws, through an allow-list of keys.
//
// A page without redactions still becomes a picture when copying it could carry what the
// reviewer did not see: it draws a stream that a redacted page of the same document draws
// too and that is not wholly visible on the page itself (one scan or form split over two
// pages, content cut by another crop box), it has optional content that the default view may
// hide, or its content cannot be read. A source that cannot be read at all gives pictures
// for every page.

#include <string>
#include <vector>

namespace qm::produce {

struct CopyPlan {
  std::string clean_pdf;      // the clean document, one page per entry of `copied`; empty when none
  std::vector<int> copied;    // 0-based source pages copied, ascending
  std::vector<bool> picture;  // per source page: produced as a picture although it has no redactions
};

// `source` is the whole source file as the engine saves it, so that pages and objects are
// read as the engine (and so the reviewer's viewer) read them; `redacted` has one entry per
// page of it.
CopyPlan plan_page_copies(const std::string& source, const std::vector<bool>& redacted);

}  // namespace qm::produce
