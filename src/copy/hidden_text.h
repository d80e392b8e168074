#pragma once
// Text a page carries outside its visible box, matched against the text that boxes cover on
// the redacted pages: one spread split over two pages, each carrying the whole spread, would
// otherwise give the left page's copy the words the user redacted on the right page.

#include <vector>

#include "copy/copy_plan.h"
#include "pdf/engine_document.h"

namespace qm::copy {

// For every page of `pages` that is not redacted: whether it carries, outside its visible
// box, a word that a box covers (even in part) on a redacted page, as the engine lays the
// text out. False for every page when no box covers any text.
std::vector<bool> carries_hidden_redacted_text(pdf::EngineDocument& source, const std::vector<PageRedactions>& pages);

}  // namespace qm::copy
