#pragma once
// The fixed catalogue of personal-data detectors, in the order their hits are reported.

#include <string_view>
#include <vector>

#include "detect/pattern.h"
#include "detect/validators.h"

namespace qm::detect {

struct DetectionRule {
  std::string_view kind;
  Pattern pattern;
  Validator validator;
  float confidence;
};

// The kind names in catalogue order.
inline constexpr std::string_view kRuleKinds[] = {"ssn", "email", "phone", "card",   "account",
                                                  "ein", "dob",   "date",  "address"};

// Compiles the nine rules in catalogue order; a pattern that does not compile panics.
std::vector<DetectionRule> build_detection_rules();

// The process-wide catalogue, built by the first caller while later ones wait, then shared
// read-only.
const std::vector<DetectionRule>& detection_rules();

}  // namespace qm::detect
