#pragma once
// The two CSV logs of a production: header lines, rows and writing them into the folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qm::produce {

inline constexpr std::string_view kProductionLogHeader =
    "Bates Begin,Bates End,Pages,Redactions,Source File,Produced File,SHA-256,Responsive to Request,"
    "Description\n";
inline constexpr std::string_view kRedactionLogHeader = "Bates Number,Source File,Source Page,Reason\n";

// One CSV line ending in a line feed. A field holding a comma, a double quotation mark or a
// line feed is quoted with its quotation marks doubled; every other field is written bare.
std::string csv_row(const std::vector<std::string_view>& fields);

// Writes `content` as `base`.csv under a free name inside `folder` and gives the written path
// as text; on failure the I/O error's text alone.
Result<std::string> write_csv_file(const std::filesystem::path& folder, std::string_view base,
                                   std::string_view content);

// "Cannot write " + path + ": " + the I/O error's text.
std::string cannot_write_message(const std::filesystem::path& path, std::string_view io_error_text);

}  // namespace qm::produce
