/*
 * Decides what telemetry may carry: a fixed list of event names matched exactly, and a filter that
 * keeps only short, identifier-like keys whose values are numbers or booleans, returned sorted by
 * key.
 */
#include "telemetry/event_params.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

constexpr std::array<std::string_view, 7> kAllowedEvents = {
    "app_opened",        "file_loaded",  "scan_completed", "production_completed",
    "rate_prompt_shown", "rate_clicked", "rate_dismissed"};

bool is_param_key(std::string_view key) {
  // Only length and character set are checked, so an empty key passes.
  if (key.size() > 32) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

bool is_allowed_event(std::string_view name) {
  return std::find(kAllowedEvents.begin(), kAllowedEvents.end(), name) != kAllowedEvents.end();
}

std::vector<std::pair<std::string, json::Value>> filter_event_params(const json::Value& props) {
  std::vector<std::pair<std::string, json::Value>> out;
  if (!props.is_object()) return out;
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (!is_param_key(it.key())) continue;
    const json::Value& v = it.value();
    if (v.is_boolean()) {
      // Booleans become the integers 1 and 0; strings, nulls, arrays and objects fall through and
      // are dropped.
      out.emplace_back(it.key(), json::Value(v.get<bool>() ? 1 : 0));
    } else if (v.is_number()) {
      out.emplace_back(it.key(), v);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace qm
