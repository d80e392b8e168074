/*
 * Hands out the analytics settings: a test override when one is set, else the values compiled into
 * the build, with one mutex guarding both the reads and the replacing of the override.
 */
#include "telemetry/analytics_config.h"

#include <mutex>

namespace qm {

namespace {

std::mutex config_mutex;
std::optional<AnalyticsConfig> config_override;

}  // namespace

AnalyticsConfig analytics_config() {
  std::lock_guard lock(config_mutex);
  if (config_override) return *config_override;
  return AnalyticsConfig{QM_ANALYTICS_HOST, QM_ANALYTICS_MEASUREMENT_ID, QM_ANALYTICS_API_SECRET};
}

void set_analytics_config_for_testing(std::optional<AnalyticsConfig> config) {
  std::lock_guard lock(config_mutex);
  config_override = std::move(config);
}

}  // namespace qm
