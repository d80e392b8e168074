#include "app/dispatcher.h"

namespace qm {

// Every command of the application. A name missing here answers "Command {} not found".
const Dispatcher& app_dispatcher() {
  static const Dispatcher dispatcher(std::vector<CommandSpec>{
  });
  return dispatcher;
}

}  // namespace qm
