#pragma once
// Anonymous usage counts.

#include <optional>
#include <string_view>

#include "core/json_read.h"

namespace qm {

class Store;

// Records one usage event for the Store's installation, unless counts are switched off.
void track_event(Store& store, std::string_view name, const std::optional<json::Value>& props);

}  // namespace qm
