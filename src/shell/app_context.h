#pragma once
// Everything the shell needs before it opens anything: the configuration and the embedded
// front-end files with their script hashes. Built once at start, read-only afterwards.

#include <memory>

#include "shell/app_config.h"
#include "shell/embedded_assets.h"

namespace qm::shell {

struct AppContext {
  AppConfig config;
  EmbeddedAssets assets;
};

std::unique_ptr<AppContext> build_app_context();

}  // namespace qm::shell
