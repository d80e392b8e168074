/*
 * Serialises the shell's answers and drag events to JSON text through json::Writer. Each function
 * builds and returns a fresh string.
 */
#include "shell/shell_answers.h"

#include "core/json_write.h"

namespace qm::shell {

std::string boolean_json(bool value) {
  std::string out;
  json::Writer(out).boolean(value);
  return out;
}

std::string integer_json(long value) {
  std::string out;
  json::Writer(out).i64(value);
  return out;
}

std::string size_json(int width, int height) {
  std::string out;
  json::Writer(out).begin_object().key("width").i64(width).key("height").i64(height).end_object();
  return out;
}

std::string position_json(int x, int y) {
  std::string out;
  json::Writer(out).begin_object().key("x").i64(x).key("y").i64(y).end_object();
  return out;
}

std::string window_list_json(std::string_view label) {
  std::string out;
  json::Writer(out).begin_array().string(label).end_array();
  return out;
}

std::string chosen_files_json(const std::vector<std::string>& paths, bool multiple) {
  std::string out;
  json::Writer w(out);
  // Single mode: ["a","b"] answers "a" and an empty list answers null. Multiple mode answers
  // ["a","b"] or [].
  if (!multiple) {
    if (paths.empty()) {
      w.null();
    } else {
      w.string(paths.front());
    }
    return out;
  }
  w.begin_array();
  for (const std::string& path : paths) w.string(path);
  w.end_array();
  return out;
}

std::string drag_payload(std::string_view type, const std::vector<std::string>& paths, double x, double y) {
  std::string out;
  json::Writer w(out);
  w.begin_object().key("type").string(type).key("paths").begin_array();
  for (const std::string& path : paths) w.string(path);
  w.end_array();
  w.key("position").begin_object();
  // The casts cut toward zero: x = 12.9 gives 12, and x = -0.5 gives 0.
  w.key("x").i64(static_cast<long>(x)).key("y").i64(static_cast<long>(y));
  w.end_object().end_object();
  return out;
}

}  // namespace qm::shell
