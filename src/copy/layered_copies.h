#pragma once
// The judge of pages copied from a document with layers: the engine draws each copy and its
// source page as the reviewer saw it, and a copy that does not look the same must not be made.

#include <string>
#include <vector>

namespace qm::copy {

// Of the source pages `copied` (the pages of `clean_pdf`, in order), those with layers
// (`layered`, per source page) whose copy does not look like the source page.
std::vector<int> unlike_layered_copies(const std::string& source_pdf, const std::vector<bool>& layered,
                                       const std::string& clean_pdf, const std::vector<int>& copied);

}  // namespace qm::copy
