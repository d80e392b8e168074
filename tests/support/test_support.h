#pragma once
// Helpers shared by the test programs: temporary folders, environment overrides and limits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace qm::test {

// The whole content of a file; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

// The names of the entries of a folder, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Files of this process cannot grow beyond `bytes` for the scope: a write past the limit
// fails with EFBIG (its signal ignored), as on a disk that has run full.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  std::uint64_t old_limit_;
  void (*old_handler_)(int);
};

// A sandbox for whole-command tests: XDG_DATA_HOME and TMPDIR point into a temporary folder,
// so the state file and the sample document stay inside it.
class AppSandbox {
 public:
  AppSandbox();
  const TempDir& dir() const { return dir_; }
  std::filesystem::path state_file() const { return dir_.path() / "data/Quillmark/state.json"; }
  std::filesystem::path temp() const { return dir_.path() / "tmp"; }

 private:
  TempDir dir_;
  ScopedEnv data_;
  ScopedEnv tmp_;
};

// Runs this test program again on its death tests alone (the suites named *DeathTest), with a
// fresh temporary folder as TMPDIR: a death test's child ends without running destructors, so
// a temporary folder it made stays behind. `output` is what the program printed, `left` the
// entries it left in the temporary folder.
struct DeathTestRun {
  std::string output;
  std::vector<std::string> left;
};
DeathTestRun run_death_tests_in_fresh_temp();

}  // namespace qm::test
