#pragma once
// The names a production gives its folder and files.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::produce {

// "Production " + the local start time as "%Y-%m-%d %H%M".
std::string production_folder_name(const std::tm& local_start);

// The start time as the Report shows it: "%Y-%m-%d %H:%M".
std::string created_text(const std::tm& local_start);

// The first path inside `folder` named `base` (+ "." + `extension` when not empty) that no
// entry occupies; a taken name gets " (2)", " (3)", ... before the extension. Creates nothing.
std::filesystem::path unique_output_path(const std::filesystem::path& folder, std::string_view base,
                                         std::string_view extension);

// The name the naming rules give inside `folder` at step `counter`: `base` for 1 (and below),
// else `base (counter)`, followed by "." + `extension` when that is not empty.
std::filesystem::path numbered_output_path(const std::filesystem::path& folder, std::string_view base,
                                           std::string_view extension, std::int64_t counter);

// The base name, without extension, of a produced PDF.
std::string output_file_name(bool by_bates, std::string_view first, std::string_view last, std::uint32_t source_pages,
                             std::string_view source_file_name);

// The file name without its last extension (".hidden" and ".." are their own stems).
std::string file_stem(std::string_view file_name);

}  // namespace qm::produce
