#pragma once
// Opening an address or a path with the desktop's default handler. Plain process work with
// no toolkit, so the core and the desktop shell share it.

#include <string>
#include <string_view>

#include "app/command.h"
#include "core/result.h"

namespace qm {

// Runs the platform's opener on `target` and waits for it to end. The target travels as one
// argument of its own, never through a shell, and cannot be taken for an option. Fails with
// a message text when the opener cannot be started or ends with a failure status.
Result<void> open_with_default_handler(std::string_view target);

// open_with_default_handler on a thread of its own, answering `reply` from there (null, or
// the failure's text): the caller, often the thread that runs the window, never waits for
// the desktop's handler.
void open_in_background(std::string target, Responder reply);

}  // namespace qm
