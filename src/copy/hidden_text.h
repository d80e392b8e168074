#pragma once
// Text a page carries outside its visible box, matched against the text that boxes cover on
// the redacted pages: one spread split over two pages, each carrying the whole spread, would
// otherwise give the left page's copy the words the user redacted on the right page.

#include <vector>

#include "copy/copy_types.h"
#include "copy/shared_runs.h"
#include "pdf/engine_document.h"

namespace qm::copy {

// For every page of `pages` that is not redacted: whether it carries, outside its visible box,
// a run of the text that a box covers on a redacted page (see SharedRunFinder), as the engine
// lays the text out, which the pages not redacted do not show whole inside their visible
// boxes. A page whose text the engine cannot read is counted as carrying it, and so is every
// page with text outside its box when a redacted page's text cannot be read. False for every
// page when the boxes cover no text.
std::vector<bool> carries_hidden_redacted_text(pdf::EngineDocument& source, const std::vector<PageRedactions>& pages);

// What the engine gave of one page's text, cut into runs, once in the engine's order and once
// line by line as placed: on a redacted page with boxes the runs under a box (`picked`); on a
// page that may be copied the runs outside its visible box (`picked`) and inside it (`other`).
struct PageRuns {
  bool read = false;  // the engine gave the page's text
  std::vector<TextRun> picked;
  std::vector<TextRun> other;
};

// The decision of carries_hidden_redacted_text from each page's runs (one per page).
std::vector<bool> carries_hidden_runs(const std::vector<PageRedactions>& pages, const std::vector<PageRuns>& runs);

}  // namespace qm::copy
