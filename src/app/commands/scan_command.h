#pragma once
// The `scan` command, as a dispatcher entry.

#include "app/dispatcher.h"

namespace qm {

// Arguments `path`, `kinds`, `terms`; answers a compact JSON array of hits.
CommandSpec scan_command();

}  // namespace qm
