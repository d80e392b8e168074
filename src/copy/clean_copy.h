#pragma once
// The clean document of the copied pages: each one a fresh page of the source page's box and
// rotation drawing one form, which carries the page's content (annotations flattened for
// print) and exactly the objects that content draws, through an allow-list of keys.

#include <string>
#include <vector>

#include "copy/source_pages.h"

namespace qm::copy {

struct CleanCopy {
  std::string pdf;          // empty when no page is copied
  std::vector<int> copied;  // source pages, ascending: the clean document's pages
  std::vector<int> failed;  // source pages whose copy could not be made
};

// Copies the pages of `source` marked in `copy`; fonts keep only what those pages show.
CleanCopy build_clean_copy(SourcePages& source, const std::vector<bool>& copy);

}  // namespace qm::copy
