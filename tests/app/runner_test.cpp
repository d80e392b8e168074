#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/invoke.h"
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

namespace qm::test {
namespace {

// The built program itself, as a user or script runs it.
std::string run_binary(const std::string& input, const std::string& args, int& status) {
  TempDir dir;
  std::ofstream(dir / "in.txt") << input;
  const std::string command = "XDG_DATA_HOME=" + (dir / "data").string() + " TMPDIR=" + dir.path().string() + " " +
                              QM_INVOKE_PATH + " " + args + " < " + (dir / "in.txt").string();
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  status = WEXITSTATUS(pclose(pipe));
  return out;
}

TEST(RunnerProgram, AnswersEveryLineAndExitsZero) {
  int status = -1;
  const std::string out = run_binary(
      "{\"cmd\":\"nonesuch\"}\n{\"cmd\":\"other\",\"bytes\":\"AAEC\"}\nnot json\n{\"cmd\":\"nonesuch\",\"bytes\":\"*\"}\n",
      "--serial", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "{\"id\": 1, \"err\": \"Command nonesuch not found\"}\n"
            "{\"id\": 2, \"err\": \"Command other not found\"}\n"
            "{\"id\": 3, \"err\": \"invalid request line: expected {\\\"cmd\\\": \\\"...\\\", \\\"args\\\": ...}\"}\n"
            "{\"id\": 4, \"err\": \"invalid request line: \\\"bytes\\\" must be base64 text\"}\n");
}

TEST(RunnerProgram, RejectsUnknownOptions) {
  int status = -1;
  run_binary("", "--bogus 2>/dev/null", status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace qm::test
