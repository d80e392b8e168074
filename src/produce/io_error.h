#pragma once
// Input/output failures as the user reads them, and writing a file in one piece.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qm::produce {

// The system's message for an error number followed by " (os error N)".
std::string os_error_text(int errno_value);

// The text of a write that made no progress although bytes were left.
inline constexpr std::string_view kWriteZeroText = "failed to write whole buffer";

// Creates or truncates `path` (permission bits 0666 before the file-creation mask) and writes
// `bytes` in full. A failure gives the I/O error's text alone; a partly written file stays.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qm::produce
