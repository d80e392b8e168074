#include "core/rect.h"

#include "core/json_write.h"

namespace qm {

void Rect::serialize(std::string& out) const {
  out += "{\"x\":";
  json::write_f32(out, x);
  out += ",\"y\":";
  json::write_f32(out, y);
  out += ",\"w\":";
  json::write_f32(out, w);
  out += ",\"h\":";
  json::write_f32(out, h);
  out += "}";
}

}  // namespace qm
