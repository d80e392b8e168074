/*
 * Builds the settings dialog's answer: the detection kinds are copied in rule order from
 * detect::kRuleKinds, and serialize writes kinds, telemetry and version as one JSON object.
 */
#include "app/settings_info.h"

#include <iterator>

#include "core/json_write.h"
#include "detect/rules.h"

namespace qm {

std::vector<std::string> SettingsInfo::offered_kinds() {
  return {std::begin(detect::kRuleKinds), std::end(detect::kRuleKinds)};
}

void SettingsInfo::serialize(std::string& out) const {
  json::Writer w(out);
  w.begin_object();
  w.key("kinds").begin_array();
  for (const std::string& kind : kinds) w.string(kind);
  w.end_array();
  w.key("telemetry").boolean(telemetry);
  w.key("version").string(version);
  w.end_object();
}

}  // namespace qm
