#pragma once
// The script the shell injects into its own page before any page script runs: the bridge
// object `window.__QUILLMARK__` (command calls and event subscriptions) and the handling of
// link clicks that open with the system. See ipc_channel.h for the whole contract.

#include <string>
#include <string_view>

namespace qm::shell {

const std::string& bridge_script();

// The script that hands one event to the page's listeners; `payload_json` is JSON text.
std::string event_dispatch_script(std::string_view event, std::string_view payload_json);

}  // namespace qm::shell
