#pragma once
// The judge of pages copied from a document with layers: the engine draws each copy and its
// source page as the reviewer saw it, and a copy that does not look the same becomes a picture.

#include <qpdf/QPDF.hh>

#include <string>
#include <vector>

#include "copy/copy_plan.h"

namespace qm::copy {

// Removes from `clean` (whose bytes are plan.clean_pdf) the copied pages with layers
// (`layered`, per source page) that do not look like their source pages, and makes them
// pictures in `plan`. True when any page was removed.
bool drop_unlike_layered_copies(const std::string& source_pdf, const std::vector<bool>& layered, QPDF& clean,
                                CopyPlan& plan);

}  // namespace qm::copy
