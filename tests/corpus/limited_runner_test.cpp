// The limits themselves: a child that crashes, hangs, ends without answering, answers twice
// or eats memory is reported as such, and one that reports progress is given more time.

#include <gtest/gtest.h>

#include <vector>

#include "corpus/limited_runner.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

using Kind = CallOutcome::Kind;

struct ChildCase {
  const char* name;
  const char* script;  // run by /bin/sh with the requests on its input
  Kind kind;           // what the first call gives
  int limit_ms;        // the per-call limit
  const char* detail;  // part of the outcome's detail, or of finish()'s text after an answer
                       // (empty: finish() reports nothing)
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class LimitedRunnerChild : public ::testing::TestWithParam<ChildCase> {};

TEST_P(LimitedRunnerChild, IsReportedForWhatItDid) {
  const ChildCase& c = GetParam();
  TempDir sandbox;
  RunLimits limits;
  limits.per_call = std::chrono::milliseconds(c.limit_ms);
  limits.max_rss_bytes = 64ull << 20;
  LimitedRunner runner(sandbox.path(), limits, {"/bin/sh", "-c", c.script});
  const CallOutcome outcome = runner.call("doc_info", {{"path", "x.pdf"}});
  EXPECT_EQ(outcome.kind, c.kind) << outcome.detail;
  const std::string ended = runner.finish();
  if (outcome.answered() && *c.detail == '\0') {
    EXPECT_EQ(ended, "");
  } else if (outcome.answered()) {
    EXPECT_NE(ended.find(c.detail), std::string::npos) << ended;
  } else {
    EXPECT_NE(outcome.detail.find(c.detail), std::string::npos) << outcome.detail;
    EXPECT_FALSE(ended.empty()) << "a runner that failed a call cannot end cleanly";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LimitedRunnerChild,
    ::testing::Values(
        ChildCase{"Crash", "read l; kill -SEGV $$", Kind::kCrashed, 5000, "killed by signal 11"},
        ChildCase{"Hang", "read l; exec sleep 30", Kind::kHung, 500, "no answer within 500 ms"},
        ChildCase{"EndsWithoutAnswer", "read l; echo 'gone' >&2; exit 0", Kind::kCrashed, 5000, "gone"},
        ChildCase{"AnswersAnotherRequest", "read l; echo '{\"id\": 7, \"ok\": 1}'; read l", Kind::kGarbled, 5000,
                  "unexpected output line"},
        ChildCase{"AnswersTwice",
                  "read l; echo '{\"id\": 1, \"ok\": 1}'; echo '{\"id\": 1, \"ok\": 2}'; cat >/dev/null", Kind::kOk,
                  5000, "more after the last answer"},
        ChildCase{"EatsMemory", "read l; exec tail /dev/zero", Kind::kOverMemory, 20000,
                  "resident memory passed 64 MiB"},
        // Progress without pause (one event per look at the clock) for twice the limit: no gap
        // between events comes near the limit, however busy the machine.
        ChildCase{"ReportsProgressPastTheLimit",
                  "read l; end=$(($(date +%s%N) + 2000000000)); "
                  "while [ \"$(date +%s%N)\" -lt \"$end\" ]; do echo '{\"event\": \"p\", \"payload\": 1}'; done; "
                  "echo '{\"id\": 1, \"ok\": true}'; cat >/dev/null",
                  Kind::kOk, 1000, ""}),
    [](const ::testing::TestParamInfo<ChildCase>& param_info) { return std::string(param_info.param.name); });

// A fork copies the parent's whole mapping: until the shell replaces it, the child is as large
// as this test program, which after other tests (when the program runs a shard of the corpus)
// is far over the child's limit. The child is measured only as itself.
TEST(LimitedRunner, ChildIsMeasuredAsItselfNotAsTheCopyOfALargeParent) {
  constexpr std::size_t kParentBytes = 256ull << 20;
  std::vector<char> ballast(kParentBytes, 1);
  volatile char keep = ballast[kParentBytes / 2];
  (void)keep;
  for (int round = 0; round < 5; ++round) {
    TempDir sandbox;
    RunLimits limits;
    limits.per_call = std::chrono::milliseconds(10000);
    limits.max_rss_bytes = 64ull << 20;
    LimitedRunner runner(sandbox.path(), limits,
                         {"/bin/sh", "-c", "read l; echo '{\"id\": 1, \"ok\": true}'; cat >/dev/null"});
    const CallOutcome outcome = runner.call("doc_info", {{"path", "x.pdf"}});
    EXPECT_EQ(outcome.kind, Kind::kOk) << "round " << round << ": " << outcome.detail;
    EXPECT_EQ(runner.finish(), "");
  }
}

}  // namespace
}  // namespace qm::test
