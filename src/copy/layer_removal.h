#pragma once
// A document's optional content turned into plain content as the reviewer's view shows it:
// what the view hides is left out (marked-content sections of hidden groups, XObjects and
// annotations whose group is hidden), what it shows stays as content without its group, so a
// copy of a page carries no layers. Text in a hidden section stops painting but keeps moving
// the text position where later text depends on it; where that, or the view itself, cannot be
// told, the page is left as it was and counted unsure.

#include <qpdf/QPDF.hh>

#include <string_view>
#include <vector>

namespace qm::copy {

struct LayerRemoval {
  std::vector<bool> layered;  // per page: it had optional content, now removed
  std::vector<bool> unsure;   // per page: its optional content could not be resolved
};

// Rewrites the content of `document` (read from `file`) in place, page by page, before any
// reading of it; a document without groups is left alone. qpdf exceptions of a page's
// content make that page unsure; a Panic passes through.
LayerRemoval remove_layers(QPDF& document, std::string_view file);

}  // namespace qm::copy
