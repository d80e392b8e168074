#include "detect/hit.h"

#include "core/json_write.h"

namespace qm::detect {

void Hit::serialize(std::string& out) const {
  out += "{\"page\":";
  out += std::to_string(page);
  out += ",\"kind\":";
  json::write_string(out, kind);
  out += ",\"text\":";
  json::write_string(out, text);
  out += ",\"rects\":[";
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i) out += ',';
    rects[i].serialize(out);
  }
  out += "],\"conf\":";
  json::write_f32(out, conf);
  out += '}';
}

std::string serialize_hits(const std::vector<Hit>& hits) {
  std::string out = "[";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i) out += ',';
    hits[i].serialize(out);
  }
  out += ']';
  return out;
}

}  // namespace qm::detect
