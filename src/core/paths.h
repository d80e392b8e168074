#pragma once
// Where the user's files live on this platform.

#include <filesystem>
#include <optional>

namespace qm {

// HOME when set, valid text and not empty; else the user database's home folder when not
// empty; else none.
std::optional<std::filesystem::path> home_dir();

// TMPDIR when set and valid text; else the system's temporary folder.
std::filesystem::path temp_dir();

// XDG_DATA_HOME when it is an absolute path, else home + ".local/share", else the temporary
// folder; then "Quillmark/state.json".
std::filesystem::path state_file_path();

}  // namespace qm
