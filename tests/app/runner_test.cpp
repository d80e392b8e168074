#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qm::test {
namespace {

TEST(Runner, UnknownCommandAnswersTheShellsNotFoundText) {
  AppSandbox sandbox;
  InvokeRun run = invoke({R"({"cmd":"nonesuch"})", R"({"cmd":"Doc_info","args":{}})", R"({"cmd":"history "})"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.answers.size(), 3u);
  EXPECT_EQ(answer(run, 1)["err"], "Command nonesuch not found");
  EXPECT_EQ(answer(run, 2)["err"], "Command Doc_info not found");
  EXPECT_EQ(answer(run, 3)["err"], "Command history  not found");
}

TEST(Runner, StartUpWritesAFreshStateFile) {
  AppSandbox sandbox;
  InvokeRun run = invoke({});
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(sandbox.state_file()));
}

}  // namespace
}  // namespace qm::test
