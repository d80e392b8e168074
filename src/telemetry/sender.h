#pragma once
// Sending one usage-count request on a thread of its own, fire and forget.

#include <functional>
#include <optional>
#include <string>

#include "telemetry/analytics_request.h"

namespace qm {

// The proxy the request goes through: the first non-empty, valid-text value of ALL_PROXY,
// all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy.
std::optional<std::string> proxy_from_environment();
// The hosts reached directly: NO_PROXY, else no_proxy.
std::optional<std::string> no_proxy_from_environment();

// POSTs the request with a fresh HTTP client and a 5-second limit on the whole call, then
// drops the response or the error: no retry, no queue, no record. Only an https address goes
// through the environment's proxy; any other is reached directly.
void send_analytics(const AnalyticsRequest& request);

// Starts a detached thread running send_analytics. When the system refuses a thread the
// event is dropped.
void start_sender(AnalyticsRequest request);

// Sender threads started and not yet ended, for tests that must not leave one running.
int live_senders();

// Test seam: receives the requests in place of start_sender until reset with nullptr.
void set_sender_for_testing(std::function<void(AnalyticsRequest)> sender);
// The seam's function, or start_sender.
void hand_to_sender(AnalyticsRequest request);

}  // namespace qm
