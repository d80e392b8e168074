#pragma once
// The scan of a whole document: every page's text searched by the chosen rules and the
// user's terms.

#include <string>
#include <vector>

#include "core/result.h"
#include "detect/hit.h"

namespace qm::detect {

// Terms are compiled first (a bad term answers before the document is opened); pages are
// read in order until the first that cannot be loaded. Hits come page by page, rules before
// terms.
Result<std::vector<Hit>> scan_body(const std::string& path, const std::vector<std::string>& kinds,
                                   const std::vector<std::string>& terms);

}  // namespace qm::detect
