/*
 * Builds the shared Store at start-up. The PDF engine is bound first, so a failure there leaves
 * the state file untouched; then the state file is loaded, or set aside and replaced by a fresh
 * State, and saved straight away.
 */
#include "app/startup.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "core/paths.h"
#include "pdf/pdfium_binding.h"
#include "state/store.h"
#include "telemetry/usage.h"

namespace qm {

State load_state(const std::filesystem::path& path) {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, gives a fresh State and nothing is
  // renamed.
  if (!std::filesystem::exists(path, ec)) return State::fresh();
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) {
      if (auto state = State::parse(text)) return std::move(*state);
    }
  }
  // Keep the bytes the user had: a rename moves the whole file aside unchanged.
  std::filesystem::path aside = path;
  aside += ".unreadable";
  // A failed rename is only noted in ec; the fresh State is returned either way.
  std::filesystem::rename(path, aside, ec);
  return State::fresh();
}

Result<void> setup(App& app) {
  QM_TRY_VOID(pdf::init(app.resource_dir()));

  const std::filesystem::path path = state_file_path();
  remove_unfinished_saves(path);
  auto store = std::make_shared<Store>(path, load_state(path));
  store->save();
  track_event(*store, "app_opened", std::nullopt);
  app.manage(std::move(store));
  return {};
}

}  // namespace qm
