#pragma once
// The copy layer's one door: which pages of a source document are copied and which become
// pictures, and the clean document that holds the copied pages.
//
// The decision starts from the redacted pages: every object a redacted page can reach in the
// file that a copy could carry is asked of the engine, which says which of them change what
// lies under a box, in pixels or in text. A page without redactions becomes a picture when it
// draws such an object without showing plainly all that the box hid, has layers that cannot be
// copied as the reviewer's view shows them (the engine's render of the copy against the
// source's decides), shows text outside its visible box, its content cannot be read or its
// copy cannot be made; a source that cannot be read at all gives pictures for every page.

#include <vector>

#include "copy/copy_types.h"
#include "core/result.h"
#include "pdf/engine_document.h"

namespace qm::copy {

// The copy plan of `source`, made from the engine's own saved copy of it, with where the
// engine places the text of each page that may be copied. `pages` gives each page's
// redactions (whole_page_redactions for pages redacted whole or not at all). Fails only when
// the engine cannot save it.
Result<CopyPlan> plan_copies(pdf::EngineDocument& source, std::vector<PageRedactions> pages);

}  // namespace qm::copy
