#include "telemetry/usage.h"

#include <chrono>
#include <cstdlib>

#include "core/text.h"
#include "state/store.h"
#include "telemetry/analytics_request.h"
#include "telemetry/event_params.h"
#include "telemetry/install_channel.h"
#include "telemetry/sender.h"

namespace qm {

namespace {

#if defined(__APPLE__)
constexpr const char* kOsName = "macos";
#elif defined(_WIN32)
constexpr const char* kOsName = "windows";
#else
constexpr const char* kOsName = "linux";
#endif

// Read for every event, not once: the environment may change while the process runs.
// Present, valid text, not empty and not exactly "0" counts as set.
bool do_not_track() {
  const char* v = std::getenv("DO_NOT_TRACK");
  if (!v || *v == '\0') return false;
  std::string_view text(v);
  if (lossy_utf8(text) != text) return false;
  return text != "0";
}

}  // namespace

std::int64_t first_event_time() {
  static const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds;
}

void track_event(Store& store, std::string_view name, const std::optional<json::Value>& props) {
  const State state = store.snapshot();
  if (!state.telemetry || do_not_track() || !is_allowed_event(name)) return;
  // Without a configured collection host no request is built and no thread started.
  const std::optional<std::string> url = collection_url(analytics_config());
  if (!url) return;

  EventParams params;
  if (props) {
    for (auto& [key, value] : filter_event_params(*props)) params.insert_or_assign(std::move(key), std::move(value));
  }
  params.insert_or_assign("app_version", json::Value(QM_VERSION));
  params.insert_or_assign("os", json::Value(kOsName));
  params.insert_or_assign("channel", json::Value(std::string(install_channel())));
  params.insert_or_assign("session_id", json::Value(first_event_time()));
  params.insert_or_assign("engagement_time_msec", json::Value(1));

  hand_to_sender(AnalyticsRequest{*url, analytics_body(state.install_id, name, params)});
}

}  // namespace qm
