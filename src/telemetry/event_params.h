#pragma once
// Which events and which of their properties may be counted.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_read.h"

namespace qm {

// The only event names ever sent, compared whole and byte for byte.
bool is_allowed_event(std::string_view name);

// The properties that may be sent, in ascending key order: keys of at most 32 bytes of
// ASCII letters, digits and '_' (the empty key included) whose value is a number (kept as
// it is) or a boolean (sent as 1 or 0). Everything else is dropped entry by entry, so no
// text the user typed can ever leave the machine.
std::vector<std::pair<std::string, json::Value>> filter_event_params(const json::Value& props);

}  // namespace qm
