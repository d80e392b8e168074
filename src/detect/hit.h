#pragma once
// One detection result and its JSON form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/rect.h"

namespace qm::json {
class Writer;
}

namespace qm::detect {

struct Hit {
  std::uint16_t page = 0;   // 0-based
  std::string kind;         // a rule's kind, or "term"
  std::string text;         // the matched text as found on the page
  std::vector<Rect> rects;  // never empty
  float conf = 0;

  bool operator==(const Hit&) const = default;

  // {"page":..,"kind":..,"text":..,"rects":[..],"conf":..}
  void write(json::Writer& json) const;
  void serialize(std::string& out) const;
};

// A compact JSON array of hits.
std::string serialize_hits(const std::vector<Hit>& hits);

}  // namespace qm::detect
