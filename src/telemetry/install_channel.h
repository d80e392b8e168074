#pragma once
// How this installation came to the machine: from the Windows application store or not.
// Every usage count carries it and the rating prompt is offered only to store installs.

#include <string_view>

namespace qm {

// "store" when the executable path, made ASCII lower case, contains "\windowsapps\";
// "direct" otherwise, also when the path cannot be had. Computed once per process.
std::string_view install_channel();

// The rule above for one executable path (bytes that are not UTF-8 are replaced first).
std::string_view channel_for_executable_path(std::string_view path);

}  // namespace qm
