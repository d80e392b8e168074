#pragma once
// Finding, loading and binding the PDF engine library at start-up.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "pdf/pdfium_api.h"

namespace qm {
class App;
}

namespace qm::pdf {

// "libpdfium.so" on this platform, "libpdfium.dylib" on macOS.
extern const char* const kEngineFileName;

// The folder of the running executable, when its path can be had and has a parent.
std::optional<std::filesystem::path> executable_dir();

// The application's resource folder: the installed layout keeps it at exe/../lib/quillmark.
std::optional<std::filesystem::path> default_resource_dir();

// Candidate folders in search order: resource folder + "resources", exe folder + "../lib",
// the exe folder itself. A candidate whose base folder cannot be had is left out.
std::vector<std::filesystem::path> engine_folder_candidates(const std::optional<std::filesystem::path>& resource_dir,
                                                            const std::optional<std::filesystem::path>& exe_dir);

// The first candidate holding the engine file (links followed; any error counts as absent).
std::optional<std::filesystem::path> find_engine_folder(const std::vector<std::filesystem::path>& candidates);

// Opens one library path (or bare name) and binds every function; the library is closed
// again when one is missing. The error text carries the loader's message.
Result<PdfiumApi> load_engine_library(const std::string& path);

// Binds the engine once per process: search, attempt 1 (found folder or bare name),
// attempt 2 (bare name), then FPDF_InitLibrary. Later calls succeed at once.
Result<void> init(const std::optional<std::filesystem::path>& resource_dir);

}  // namespace qm::pdf
