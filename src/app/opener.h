#pragma once
// Opening an address or a path with the desktop's default handler. Plain process work with
// no toolkit, so the core and the desktop shell share it.

#include <string_view>

#include "core/result.h"

namespace qm {

// Runs the platform's opener on `target` and waits for it to end. The target travels as one
// argument of its own, never through a shell, and cannot be taken for an option. Fails with
// a message text when the opener cannot be started or ends with a failure status.
Result<void> open_with_default_handler(std::string_view target);

}  // namespace qm
