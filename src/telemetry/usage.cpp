#include "telemetry/usage.h"

namespace qm {

// The sender joins this when the collection side is built; until then no event leaves.
void track_event(Store&, std::string_view, const std::optional<json::Value>&) {}

}  // namespace qm
