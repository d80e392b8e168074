/*
 * Implements the shared test helpers. TempDir makes a randomly named folder and removes it with
 * everything in it, after making every entry writable again. ScopedEnv and ScopedFileSizeLimit set
 * a value for their lifetime and restore the earlier one in the destructor. AppSandbox combines a
 * TempDir with two ScopedEnv members, and run_death_tests_in_fresh_temp reruns this program's
 * death tests under a fresh TMPDIR and reports what they printed and left behind.
 */
#include "support/test_support.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qm::test {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration order is unspecified, so sorting makes the result comparable to a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TempDir::TempDir() {
  std::random_device rd;
  // create_directory returns false when the name is already taken, so a collision just tries
  // another random name, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("qm-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders made read-only by a test must be writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Adds owner read, write and execute without removing other bits; errors are collected in ec
    // instead of thrown, since a destructor must not throw.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The earlier value is kept so the destructor can restore it, or unset the variable if it had
  // none.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is changed and later restored; the hard limit stays as it was.
  old_limit_ = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  // setrlimit fails when the soft limit would exceed the hard one; the handler set just above is
  // then left replaced.
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit(RLIMIT_FSIZE)");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(old_limit_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

AppSandbox::AppSandbox()
    : data_("XDG_DATA_HOME", (dir_.path() / "data").string()), tmp_("TMPDIR", (dir_.path() / "tmp").string()) {
  std::filesystem::create_directories(dir_.path() / "tmp");
}

DeathTestRun run_death_tests_in_fresh_temp() {
  const TempDir temp;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // The run is whole: a shard of the caller's would hold only some of the death tests.
  const std::string command =
      "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE "
      "-u GTEST_OUTPUT TMPDIR='" +
      temp.path().string() + "' '" + self.string() + "' --gtest_filter='*DeathTest.*' 2>&1";
  DeathTestRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + self.string());
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  ::pclose(pipe);
  // The entries are listed before temp's destructor removes the folder on return.
  run.left = entry_names(temp.path());
  return run;
}

}  // namespace qm::test
