/*
 * Writes a Rect as a compact JSON object of its four floats.
 */
#include "core/rect.h"

#include "core/json_write.h"

namespace qm {

void Rect::write(json::Writer& json) const {
  json.begin_object().key("x").f32(x).key("y").f32(y).key("w").f32(w).key("h").f32(h).end_object();
}

void Rect::serialize(std::string& out) const {
  json::Writer json(out);
  write(json);
}

}  // namespace qm
