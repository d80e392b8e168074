#include "shell/shell_answers.h"

#include "core/json_write.h"

namespace qm::shell {

std::string boolean_json(bool value) { return value ? "true" : "false"; }

std::string integer_json(long value) { return std::to_string(value); }

std::string size_json(int w, int h) {
  return "{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + "}";
}

std::string position_json(int x, int y) { return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}"; }

std::string window_list_json(std::string_view label) {
  std::string out = "[";
  json::write_string(out, label);
  return out + "]";
}

std::string chosen_files_json(const std::vector<std::string>& paths, bool multiple) {
  std::string out = multiple ? "[" : "";
  bool first = true;
  for (const std::string& path : paths) {
    if (!multiple && !first) break;
    if (!first) out += ",";
    json::write_string(out, path);
    first = false;
  }
  if (multiple) out += "]";
  return first && !multiple ? "null" : out;
}

std::string drag_payload(std::string_view type, const std::vector<std::string>& paths, double x, double y) {
  std::string out = "{\"type\":";
  json::write_string(out, type);
  out += ",\"paths\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) out += ',';
    json::write_string(out, paths[i]);
  }
  out += "],\"position\":{\"x\":" + std::to_string(static_cast<long>(x)) +
         ",\"y\":" + std::to_string(static_cast<long>(y)) + "}}";
  return out;
}

}  // namespace qm::shell
