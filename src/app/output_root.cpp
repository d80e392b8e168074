/*
 * Works out the output folder from the stored state, falling back to the product folder under the
 * home folder's Documents, and can create that folder before answering.
 */
#include "app/output_root.h"

#include <filesystem>
#include <system_error>

#include "core/paths.h"
#include "core/text.h"
#include "state/store.h"

namespace qm {

std::string effective_output_root(const State& state) {
  if (state.output_root) return *state.output_root;
  const std::optional<std::filesystem::path> home = home_dir();
  const std::filesystem::path base = home ? *home / "Documents" : temp_dir();
  return lossy_utf8((base / kProductFolderName).native());
}

std::string ensure_output_root(Store& store) {
  std::string root = effective_output_root(store.snapshot());
  std::error_code ignored;
  // Permission bits 0777 reduced by the umask; an existing folder is no error.
  std::filesystem::create_directories(std::filesystem::path(root), ignored);
  return root;
}

}  // namespace qm
