#pragma once
// Running requests through the headless runner's library in this process, for the test
// programs of whole commands.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace qm::test {

struct InvokeRun {
  int status = 0;
  std::string output;                // everything printed
  std::vector<json::Value> answers;  // answer lines ({"id": ...}) in the order printed
  std::vector<json::Value> events;   // event lines ({"event": ...}) in the order printed
};

// Runs the requests (one JSON text each) through the runner's library in this process.
InvokeRun invoke(const std::vector<std::string>& requests, bool serial = false,
                 std::optional<std::filesystem::path> save_bytes = std::nullopt);

// The answer line for the request with this 1-based id.
const json::Value& answer(const InvokeRun& run, long id);

}  // namespace qm::test
