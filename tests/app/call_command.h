#pragma once
// Calls one command of the application's table on a given Store, in this thread, and
// returns what it answered.

#include <memory>
#include <string>

#include "state/store.h"

namespace qm::test {

struct CallAnswer {
  bool ok = false;
  std::string text;  // the JSON text of a success, or the error text
};

CallAnswer call(const std::shared_ptr<Store>& store, const std::string& name, const std::string& args_json = "{}");

}  // namespace qm::test
