#pragma once
// Reading a command request of the page: which command an ipc:// address names, whether the
// request comes from the app's own page, and its argument body.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/command.h"
#include "core/result.h"

namespace qm::shell {

// The command an address "ipc://localhost/<percent-encoded name>" names; nothing for any other
// address, an empty name, or a name that decodes to a NUL byte.
std::optional<std::string> command_from_address(std::string_view address);

// Only the app's own page may run commands: the Origin header must be exactly the app's.
bool is_app_origin(const char* origin_header);

// The argument body: raw bytes when sent as "application/octet-stream", else JSON (an empty
// body is the empty object).
Result<std::variant<json::Value, Bytes>> read_body(std::string_view content_type, Bytes body);

// The text the page receives for a request from any other origin.
std::string foreign_origin_text();

}  // namespace qm::shell
