#pragma once
// Paths as the texts the user reads.

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// A path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The last component of a path as text, ignoring a trailing separator and "." components;
// empty for an empty path, the root, a lone "." or a path ending in "..".
std::string file_name_text(std::string_view path);

}  // namespace qm
