#pragma once
// Where usage counts go: values fixed when the program is built. The default build has no
// collection host, and then nothing is ever sent.

#include <optional>
#include <string>

namespace qm {

struct AnalyticsConfig {
  // A host name ("collector.example"), reached over HTTPS. A value carrying its own scheme
  // is taken as the whole base address; plain "http://" is accepted only for a loopback
  // host, so the secret never travels in clear text across a network.
  std::string host;
  std::string measurement_id;
  // Goes into the request's query; never logged or shown.
  std::string api_secret;
};

// The build's values, or the ones a test put in their place.
AnalyticsConfig analytics_config();

// Test seam: replaces the build's values until called again with nullopt.
void set_analytics_config_for_testing(std::optional<AnalyticsConfig> config);

}  // namespace qm
