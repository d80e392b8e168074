#pragma once
// The objects that boxes hid on the redacted pages, with where: the candidates are every
// object a redacted page can reach in the file that the copies could carry, and the engine
// says which of them change what lies under a box.

#include <qpdf/QPDFObjGen.hh>

#include <map>
#include <vector>

#include "copy/copy_types.h"
#include "copy/engine_judge.h"
#include "copy/hidden_images.h"
#include "copy/source_pages.h"

namespace qm::copy {

using Marked = std::map<QPDFObjGen, std::vector<Sighting>>;

// Asks `judge` about every redacted page of `source` under its boxes; records in `images` the
// images the boxes hide.
Marked mark_hidden(SourcePages& source, const std::vector<PageRedactions>& wanted, EngineJudge& judge,
                   HiddenImages& images);

}  // namespace qm::copy
