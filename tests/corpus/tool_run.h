#pragma once
// Runs an outside checking tool (qpdf, pdftotext) on a produced file under a time limit and
// collects what it prints.

#include <chrono>
#include <string>
#include <vector>

namespace qm::test {

struct ToolRun {
  bool started = false;    // the program could be run at all
  bool timed_out = false;  // killed at the time limit
  int exit_code = -1;      // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] looked up in PATH) with no input.
ToolRun run_tool(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Whether `program` can be found in PATH.
bool tool_available(const std::string& program);

}  // namespace qm::test
