/*
 * Builds the configuration and embedded assets into one heap-allocated context.
 */
#include "shell/app_context.h"

namespace qm::shell {

std::unique_ptr<AppContext> build_app_context() {
  return std::make_unique<AppContext>(AppContext{make_app_config(), EmbeddedAssets(embedded_table())});
}

}  // namespace qm::shell
