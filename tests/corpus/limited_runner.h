#pragma once
// Runs the headless command runner in a child process under time and memory limits, one
// request at a time, so that a crash, a hang or a runaway allocation of the engine is caught
// and reported as a test failure instead of taking the test program down.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace qm::test {

struct RunLimits {
  // Without an answer or a progress event for this long, a call counts as hung.
  std::chrono::milliseconds per_call{30000};
  // Resident memory at which the child is killed (watched by the parent).
  std::uint64_t max_rss_bytes = 3ull << 30;
  // Address-space limit set in the child (0: none; sanitizer builds reserve far more).
  std::uint64_t address_space_bytes = 0;
  // Also hand the resident limit to the sanitizer runtime of the child.
  bool sanitizer_rss_limit = false;
  // The most pages of a document that `scan` and `produce`, which go through every page, are
  // run on. Producing the corpus's 352-page book with stamps takes two to three minutes in
  // the normal build, near the five minutes CTest gives one test on a busy machine, and far
  // longer under the sanitizers; the same code runs on every shorter file, and long
  // productions are measured by the benchmarks.
  std::size_t whole_document_pages = 120;
};

// Limits suited to the build: sanitizers make calls several times slower and reserve
// terabytes of address space, so they get more time and no address-space limit.
RunLimits default_limits();

struct CallOutcome {
  enum class Kind { kOk, kBytes, kError, kHung, kCrashed, kOverMemory, kGarbled };
  Kind kind = Kind::kGarbled;
  json::Value answer;               // the whole answer line when one came
  std::vector<json::Value> events;  // event lines printed before the answer
  std::string detail;               // what went wrong, for the failure message
  std::chrono::milliseconds took{0};

  bool answered() const { return kind == Kind::kOk || kind == Kind::kBytes || kind == Kind::kError; }
  const json::Value& ok() const { return answer.at("ok"); }
  std::string error() const { return answer.at("err").get<std::string>(); }
};

class LimitedRunner {
 public:
  // Starts `qm-invoke --serial --save-bytes <sandbox>/bytes` (or `command`, for tests of the
  // limits) with XDG_DATA_HOME and TMPDIR inside `sandbox`.
  LimitedRunner(const std::filesystem::path& sandbox, RunLimits limits, std::vector<std::string> command = {});
  ~LimitedRunner();
  LimitedRunner(const LimitedRunner&) = delete;
  LimitedRunner& operator=(const LimitedRunner&) = delete;

  // Sends one request and waits for its answer within the per-call limit. After a hang, a
  // crash, too much memory or output that is not the answer, the child is gone and every
  // later call fails at once.
  CallOutcome call(const std::string& command, const json::Value& args);

  // The raw bytes of the last byte answer.
  std::vector<std::uint8_t> last_bytes() const;

  // Closes the input and waits for the child to end; empty when it ended with status 0 and
  // printed nothing but events after the last answer, otherwise what happened (with the tail
  // of its error output).
  std::string finish();

 private:
  std::string stderr_tail() const;
  void kill_child();
  std::string describe_end(int status) const;
  bool sanitizer_hit_memory_limit() const;
  std::string unexpected_lines() const;

  std::filesystem::path sandbox_;
  RunLimits limits_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;  // output read but not yet split into lines
  long next_id_ = 1;
  std::string dead_;  // why the child is gone, once it is
};

}  // namespace qm::test
