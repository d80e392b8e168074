#pragma once
// Anonymous usage counts.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json_read.h"

namespace qm {

class Store;

// Records one usage event for the Store's installation: sent on a detached thread of its
// own when counts are on (the state's switch, DO_NOT_TRACK), the name is an allowed one and
// the build has a collection host; otherwise dropped. Never fails and never waits.
void track_event(Store& store, std::string_view name, const std::optional<json::Value>& props);

// Unix seconds of the first event of this process that was sent; every later event of the
// process carries the same value as its session.
std::int64_t first_event_time();

}  // namespace qm
