#pragma once
// Paths as the texts the user reads.

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// True when `text` holds a NUL byte. The system reads a path (or any text it takes as a C
// string) only up to its first NUL: it would act on another, shorter path, so such a text is
// refused before it reaches the system.
inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The last component of a path as text, ignoring a trailing separator and "." components;
// empty for an empty path, the root, a lone "." or a path ending in "..".
std::string file_name_text(std::string_view path);

}  // namespace qm
