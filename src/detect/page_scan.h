#pragma once
// Detection on one page's text: the selected rules first, then the search terms.

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "detect/hit.h"
#include "detect/pattern.h"
#include "detect/rules.h"
#include "detect/terms.h"
#include "pdf/page_text.h"

namespace qm::detect {

// The catalogue rules whose kind equals some entry of `kinds`, in catalogue order and each
// once; other entries are ignored.
std::vector<const DetectionRule*> select_rules(const std::vector<DetectionRule>& catalogue,
                                               const std::vector<std::string>& kinds);

// Appends the page's hits: each rule's accepted matches in text order, rules in the order
// given, then each term's matches. A match that covers no character with a box gives no hit.
// Fails when a pattern needs more work than the match limits allow on this page.
Result<void> scan_page(const pdf::PageText& page, std::uint16_t page_index,
                       const std::vector<const DetectionRule*>& rules, const std::vector<TermPattern>& terms,
                       Matcher& matcher, std::vector<Hit>& hits);

}  // namespace qm::detect
