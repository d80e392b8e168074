/*
 * Tests open_with_default_handler by putting a temporary folder alone on PATH and writing shell
 * scripts named gio or xdg-open into it. Each script appends its arguments to a log, one per line,
 * and exits with a chosen status. The cases check how the target is passed, the failure text, the
 * fallback from gio to xdg-open, and targets that are refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/opener.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// A folder put alone on PATH, holding stand-ins for the desktop's openers that record the
// arguments they were given, one per line, and end with a chosen status.
class FakeOpeners {
 public:
  // dir_ is declared first, so it exists before PATH points at it; ScopedEnv puts PATH back when
  // destroyed.
  FakeOpeners() : path_env_("PATH", dir_.path().string()) {}

  void add(const std::string& name, int status) {
    const std::filesystem::path script = dir_ / name;
    // The log is appended to with >>, so later calls add lines, which is why the second check
    // reads back().
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log(name).string()
                          << "'; done\nexit " << status << "\n";
    ::chmod(script.c_str(), 0755);
  }
  std::filesystem::path log(const std::string& name) const { return dir_ / (name + ".log"); }
  std::vector<std::string> args_of(const std::string& name) const {
    std::ifstream in(log(name));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  TempDir dir_;
  ScopedEnv path_env_;
};

TEST(Opener, PassesTheTargetAsOneArgumentWithoutAShell) {
  FakeOpeners fake;
  fake.add("gio", 0);
  // Shell metacharacters and spaces must arrive unchanged as one argument after "open" and "--".
  const std::string target = "https://example.test/a b?x=1&y=$(touch pwned);`id`";
  EXPECT_TRUE(open_with_default_handler(target).ok());
  EXPECT_EQ(fake.args_of("gio"), (std::vector<std::string>{"open", "--", target}));

  const std::string dashed = "-rf";
  EXPECT_TRUE(open_with_default_handler(dashed).ok());
  EXPECT_EQ(fake.args_of("gio").back(), dashed);
}

TEST(Opener, AFailureStatusIsAnsweredAsAMessage) {
  FakeOpeners fake;
  fake.add("gio", 4);
  Result<void> r = open_with_default_handler("ms-windows-store://review/?ProductId=X");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to open ms-windows-store://review/?ProductId=X: gio open ended with exit status 4");
}

TEST(Opener, FallsBackToXdgOpenWhenGioIsMissing) {
  FakeOpeners fake;
  fake.add("xdg-open", 0);
  EXPECT_TRUE(open_with_default_handler("/tmp/some file.pdf").ok());
  // xdg-open receives the target alone, with no "--" before it.
  EXPECT_EQ(fake.args_of("xdg-open"), (std::vector<std::string>{"/tmp/some file.pdf"}));

  // xdg-open would read it as an option.
  Result<void> r = open_with_default_handler("--help");
  ASSERT_FALSE(r.ok());
  // The log still holds one line, so the target starting with dashes was refused before any
  // launch.
  EXPECT_EQ(fake.args_of("xdg-open").size(), 1u);
}

TEST(Opener, NoOpenerAtAll) {
  FakeOpeners fake;
  Result<void> r = open_with_default_handler("https://example.test/");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(
      r.error(),
      "Failed to open https://example.test/: could not start gio or xdg-open: No such file or directory (os error 2)");
  EXPECT_FALSE(open_with_default_handler("").ok());
  // The empty target and one with an embedded NUL byte are both refused.
  EXPECT_FALSE(open_with_default_handler(std::string_view("a\0b", 3)).ok());
}

}  // namespace
}  // namespace qm::test
