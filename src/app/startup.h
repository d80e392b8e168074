#pragma once
// The start-up hook: binds the PDF engine, clears what interrupted saves left, loads or makes
// the persisted state, saves it, records the start and registers the Store.

#include "app/command.h"
#include "core/result.h"
#include "state/state.h"

namespace qm {

// Errors with "Could not load the PDF engine: ..." when the engine cannot be bound; the
// state file is then neither read nor written.
Result<void> setup(App& app);

// Reads the state file, or makes a fresh State when it is missing, unreadable or invalid. An
// existing file that cannot be used is kept aside as "<name>.unreadable" (one copy, replaced
// by the next) before anything is written over it.
State load_state(const std::filesystem::path& path);

}  // namespace qm
