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

// Makes, on the calling thread, the state that qpdf shares between all its documents: its
// default logger, its crypto provider (whose digests make the identifiers of written files)
// and its source of random bytes, then writes and reads one small document for whatever else
// it makes on first use. qpdf makes each behind a guard of its own that ThreadSanitizer
// cannot see in the uninstrumented library, so two first uses on two threads read as a race;
// made here behind a guard of ours, every later use on any thread that called this is ordered
// after the making. Called by every entry that makes a qpdf document (the copy plan, the
// output document) and by each production before anything else; cheap after the first time.
void prepare_qpdf();

}  // namespace qm::copy
