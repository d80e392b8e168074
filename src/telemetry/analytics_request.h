#pragma once
// One usage event in the analytics service's Measurement Protocol request form.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "telemetry/analytics_config.h"

namespace qm {

struct AnalyticsRequest {
  std::string url;   // holds the API secret in its query: never log it
  std::string body;  // indented JSON, keys in ascending byte order
};

// Event parameters by name; std::string orders its keys by unsigned bytes, which is the
// order the body needs. Values are numbers or strings.
using EventParams = std::map<std::string, json::Value>;

// "<base>/mp/collect?measurement_id=<id>&api_secret=<secret>", the values inserted as they
// are. Nothing when there is no host, or when its scheme would send the secret in clear
// text to another machine or is not HTTP at all.
std::optional<std::string> collection_url(const AnalyticsConfig& config);

// The body: client_id, one event with its name and params, non_personalized_ads true;
// written with line breaks, two blanks per level and a blank after each colon.
std::string analytics_body(std::string_view client_id, std::string_view event, const EventParams& params);

}  // namespace qm
