/*
 * Writes hits as JSON through a `json::Writer`. `serialize` appends one object to `out`, and
 * `serialize_hits` wraps every hit in a single array. Both go through `write`, so the field order
 * stays the same.
 */
#include "detect/hit.h"

#include "core/json_write.h"

namespace qm::detect {

void Hit::write(json::Writer& json) const {
  json.begin_object().key("page").u64(page).key("kind").string(kind).key("text").string(text);
  json.key("rects").begin_array();
  for (const Rect& r : rects) r.write(json);
  json.end_array().key("conf").f32(conf).end_object();
}

void Hit::serialize(std::string& out) const {
  json::Writer json(out);
  write(json);
}

std::string serialize_hits(const std::vector<Hit>& hits) {
  std::string out;
  json::Writer json(out);
  json.begin_array();
  for (const Hit& hit : hits) hit.write(json);
  json.end_array();
  return out;
}

}  // namespace qm::detect
