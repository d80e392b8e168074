#pragma once
// Writes placed stamps into a document being assembled with qpdf: each stamped page gets one
// more content stream, drawn after its own, and the standard fonts and the graphics states
// the stamps use are written once for the whole document. Every page costs the same whatever
// the document's length.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "produce/stamp.h"

namespace qm::produce {

// The resource names one stamp draws with on its page.
struct StampNames {
  std::string font;   // its font, "/QMF1"
  std::string alpha;  // the graphics state of its fill opacity; empty when opaque
};

// The content that draws the stamps of one page, `names` holding one entry per stamp and
// `state_name` naming the default graphics state.
std::string stamp_content(const std::vector<PlacedStamp>& stamps, const std::vector<StampNames>& names,
                          const std::string& state_name);

// The objects every page's stamps share in one document: one dictionary per standard font,
// the default graphics state and one state per fill opacity. Raises qpdf's exceptions.
class StampResources {
 public:
  explicit StampResources(QPDF& doc) : doc_(doc) {}

  // The content drawing `stamps` on `page`, whose resources get names for what it uses (a
  // page sharing a resource dictionary with others gets its own copy of it).
  std::string content_for(QPDFPageObjectHelper& page, const std::vector<PlacedStamp>& stamps);

  // Adds a content stream drawing `stamps` after the page's own; nothing when there are none.
  void add_to(QPDFPageObjectHelper& page, const std::vector<PlacedStamp>& stamps);

 private:
  QPDFObjectHandle font(const std::string& name);
  QPDFObjectHandle default_state();
  QPDFObjectHandle fill_alpha(std::uint32_t alpha);

  QPDF& doc_;
  std::map<std::string, QPDFObjectHandle> fonts_;
  QPDFObjectHandle state_;
  std::map<std::uint32_t, QPDFObjectHandle> alphas_;
};

}  // namespace qm::produce
