#pragma once
// Writes the placed stamps into a saved document: each stamped page gets one more content
// stream, drawn after its own, and the standard fonts and the graphics state the stamps use
// are written once for the whole document. Every page costs the same whatever the document's
// length.

#include <string>
#include <vector>

#include "core/result.h"
#include "produce/stamp.h"

namespace qm::produce {

// `pdf` is the saved document and `stamps` holds the stamps of each of its pages, in page
// order. Gives the saved document with the stamps, or an error text when it cannot be read or
// its page count differs.
Result<std::string> write_page_stamps(const std::string& pdf, const std::vector<std::vector<PlacedStamp>>& stamps);

// The resource names one stamp draws with on its page.
struct StampNames {
  std::string font;   // its font, "/QMF1"
  std::string alpha;  // the graphics state of its fill opacity; empty when opaque
};

// The content that draws the stamps of one page, `names` holding one entry per stamp and
// `state_name` naming the default graphics state.
std::string stamp_content(const std::vector<PlacedStamp>& stamps, const std::vector<StampNames>& names,
                          const std::string& state_name);

}  // namespace qm::produce
