#pragma once
// The JSON texts the shell's own operations answer with and the drag-and-drop events it sends
// to the page. Kept apart from GTK so that their exact bytes can be tested headless.

#include <string>
#include <string_view>
#include <vector>

namespace qm::shell {

std::string boolean_json(bool value);
std::string integer_json(long value);

// {"width":1280,"height":820}
std::string size_json(int width, int height);
// {"x":10,"y":20}
std::string position_json(int x, int y);
// The list of window labels: ["main"]
std::string window_list_json(std::string_view label);

// The open dialog's answer for the chosen paths: with `multiple` every path in an array
// (empty when none), else the first path alone, or null when none was chosen.
std::string chosen_files_json(const std::vector<std::string>& paths, bool multiple);

// A "drag-drop" event's payload: its type ("enter", "over", "drop", "leave"), the dragged
// paths and the pointer's position in whole window pixels, cut toward zero.
std::string drag_payload(std::string_view type, const std::vector<std::string>& paths, double x, double y);

}  // namespace qm::shell
