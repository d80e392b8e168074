/*
 * Tests the request runner in two ways: in process through `invoke`, which feeds request lines to
 * it inside an AppSandbox and collects the exit status and parsed answers, and as the built
 * program run by a shell with stdin taken from a file. Answers carry ids counting from 1 in the
 * order the lines were given. The byte-exact table checks the invoke_line formatters behind every
 * output line: a space after each colon and comma, ok and payload values inserted verbatim, and
 * error text escaped.
 */
#include "app/invoke_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/invoke.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

TEST(Runner, UnknownCommandAnswersTheShellsNotFoundText) {
  AppSandbox sandbox;
  // Command names are looked up exactly as given, with no trimming or case folding. So "Doc_info"
  // and "history " (with its trailing blank) both fail, and the blank reappears in the error text.
  InvokeRun run = invoke({R"({"cmd":"nonesuch"})", R"({"cmd":"Doc_info","args":{}})", R"({"cmd":"history "})"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.answers.size(), 3u);
  EXPECT_EQ(answer(run, 1)["err"], "Command nonesuch not found");
  EXPECT_EQ(answer(run, 2)["err"], "Command Doc_info not found");
  EXPECT_EQ(answer(run, 3)["err"], "Command history  not found");
}

// Scripts read the runner's lines as they stand: the spacing after colons and commas is part
// of the form, and answers and payloads are placed as they were given.
TEST(Runner, OutputLinesToTheByte) {
  // An opaque 64-character text. The bytes line only places it between quotes, unchanged.
  const std::string digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  const std::pair<std::string, std::string> cases[] = {
      {invoke_line::ok(1, "null"), R"({"id": 1, "ok": null})"},
      {invoke_line::ok(12, R"({"a":[1,2],"b":"c"})"), R"({"id": 12, "ok": {"a":[1,2],"b":"c"}})"},
      {invoke_line::ok(3, R"("text")"), R"({"id": 3, "ok": "text"})"},
      {invoke_line::bytes(4, 0, digest), R"({"id": 4, "bytes": 0, "sha256": ")" + digest + "\"}"},
      {invoke_line::bytes(2147483648L, 1153154, digest),
       R"({"id": 2147483648, "bytes": 1153154, "sha256": ")" + digest + "\"}"},
      {invoke_line::error(5, "Command nonesuch not found"), R"({"id": 5, "err": "Command nonesuch not found"})"},
      {invoke_line::error(6, "a \"b\"\n\\ \xC3\xA9\x01"),
       "{\"id\": 6, \"err\": \"a \\\"b\\\"\\n\\\\ \xC3\xA9\\u0001\"}"},
      {invoke_line::error(7, ""), R"({"id": 7, "err": ""})"},
      {invoke_line::event("produce-progress", R"({"page":1,"of":3})"),
       R"({"event": "produce-progress", "payload": {"page":1,"of":3}})"},
      {invoke_line::event("odd \"name\"", "null"), R"({"event": "odd \"name\"", "payload": null})"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// With no request lines at all, start-up alone creates the state file in the sandbox.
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
  // Runs QM_INVOKE_PATH through the shell with XDG_DATA_HOME and TMPDIR pointed into a fresh
  // temporary folder, so state and temporary files stay inside it. The input goes to stdin through
  // a file. `args` is pasted into the command unquoted, which lets a caller append redirections
  // such as 2>/dev/null. Only stdout is read, in 512-byte chunks until end of file, and `status`
  // receives the exit code taken from pclose.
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

// Four lines: two unknown commands (the second with a valid base64 bytes field), a line that is
// not JSON, and a bytes field that is not base64. Each gets exactly one answer, in order, with ids
// 1 to 4. Malformed lines are answered with an error rather than ending the run, so the status
// stays 0.
TEST(RunnerProgram, AnswersEveryLineAndExitsZero) {
  int status = -1;
  const std::string out = run_binary(
      "{\"cmd\":\"nonesuch\"}\n{\"cmd\":\"other\",\"bytes\":\"AAEC\"}\nnot "
      "json\n{\"cmd\":\"nonesuch\",\"bytes\":\"*\"}\n",
      "--serial", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "{\"id\": 1, \"err\": \"Command nonesuch not found\"}\n"
            "{\"id\": 2, \"err\": \"Command other not found\"}\n"
            "{\"id\": 3, \"err\": \"invalid request line: expected {\\\"cmd\\\": \\\"...\\\", \\\"args\\\": ...}\"}\n"
            "{\"id\": 4, \"err\": \"invalid request line: \\\"bytes\\\" must be base64 text\"}\n");
}

// An unknown option ends the program with status 2; its message on stderr is discarded by the
// redirection carried in args.
TEST(RunnerProgram, RejectsUnknownOptions) {
  int status = -1;
  run_binary("", "--bogus 2>/dev/null", status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace qm::test
