#pragma once
// A rectangle on a page in fractions of the displayed page's width and height, origin at the
// top left, y growing downwards. Values are taken as they come; users clip where needed.

#include <string>

namespace qm {

namespace json {
class Writer;
}

struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  bool operator==(const Rect&) const = default;

  // {"x":..,"y":..,"w":..,"h":..} with the shortest round-trip float forms.
  void write(json::Writer& json) const;
  void serialize(std::string& out) const;
};

}  // namespace qm
