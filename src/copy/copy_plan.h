#pragma once
// The copy plan made from a document's bytes: facts gathered once, objects a box hid marked,
// one decision per page, then the clean copy built.

#include <string>
#include <vector>

#include "copy/copy_types.h"

namespace qm::copy {

// `source` is the whole source file as the engine saves it, so that pages and objects are
// read as the engine (and so the reviewer's viewer) read them; `pages` has one entry per
// page of it.
CopyPlan plan_from_saved(const std::string& source, const std::vector<PageRedactions>& pages);

}  // namespace qm::copy
