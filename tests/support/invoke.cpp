/*
 * Runs a batch of requests through run_invoke in this process and sorts the printed lines.
 * Requests are joined into one input with a newline after each, the output is captured whole, and
 * each line that parses as a JSON object goes to events if it has an "event" member, otherwise to
 * answers if it has an "id" member. answer then finds one answer by id.
 */
#include "support/invoke.h"

#include <sstream>
#include <stdexcept>

#include "app/invoke_runner.h"

namespace qm::test {

InvokeRun invoke(const std::vector<std::string>& requests, bool serial,
                 std::optional<std::filesystem::path> save_bytes) {
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  std::istringstream in(input);
  std::ostringstream out;
  InvokeRun run;
  run.status = run_invoke(in, out, InvokeOptions{serial, std::move(save_bytes)});
  run.output = out.str();
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    auto v = json::parse(line);
    // Lines that are not JSON, or are JSON but not objects, stay only in output.
    if (!v || !v->is_object()) continue;
    if (v->contains("event")) {
      run.events.push_back(*v);
    } else if (v->contains("id")) {
      run.answers.push_back(*v);
    }
  }
  return run;
}

// The first answer with a matching id wins; when none matches, the exception carries the whole
// output to aid the failure report.
const json::Value& answer(const InvokeRun& run, long id) {
  for (const auto& a : run.answers) {
    if (a["id"] == id) return a;
  }
  throw std::runtime_error("no answer for request " + std::to_string(id) + " in:\n" + run.output);
}

}  // namespace qm::test
