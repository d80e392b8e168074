#pragma once
// The answer of `settings`: what the settings dialog shows.

#include <string>
#include <vector>

namespace qm {

struct SettingsInfo {
  std::vector<std::string> kinds;
  bool telemetry = true;
  std::string version;

  // The detection kinds offered to the page, in the order the detection rules run.
  static std::vector<std::string> offered_kinds();

  // Appends the compact JSON object, members in declaration order.
  void serialize(std::string& out) const;
};

}  // namespace qm
