#pragma once
// Taking the body of a command request from the web view's stream.

#include <gio/gio.h>

#include "app/command.h"
#include "core/result.h"

namespace qm::shell {

// Every byte of `stream` to its end (none for a request without a body). A failed read gives
// the stream's error text, never the part read before it.
Result<Bytes> read_request_stream(GInputStream* stream);

}  // namespace qm::shell
