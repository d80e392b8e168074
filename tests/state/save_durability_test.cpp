// The state file survives a power cut during a save only when the new content is on disk
// before the rename makes it the file. The program's own calls to fsync and rename are
// interposed here (definitions in the executable win over the C library's) and forwarded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "state/store.h"
#include "support/test_support.h"

namespace {

struct Call {
  std::string what;  // "fsync" or "rename"
  std::string path;  // the file flushed, or the name renamed from
};

std::mutex calls_mutex;
bool recording = false;
std::vector<Call> calls;

void record(std::string what, std::string path) {
  std::lock_guard lock(calls_mutex);
  if (recording) calls.push_back({std::move(what), std::move(path)});
}

std::string path_of(int fd) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : target.string();
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto forward = real<int (*)(int)>("fsync");
  record("fsync", path_of(fd));
  return forward(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto forward = real<int (*)(const char*, const char*)>("rename");
  record("rename", from);
  return forward(from, to);
}

namespace qm {
namespace {

TEST(StateSave, NewContentIsFlushedBeforeItReplacesTheFile) {
  qm::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "state.json";
  {
    std::lock_guard lock(calls_mutex);
    calls.clear();
    recording = true;
  }
  const bool written = write_file_atomically(file, "{}\n");
  {
    std::lock_guard lock(calls_mutex);
    recording = false;
  }
  ASSERT_TRUE(written);

  std::lock_guard lock(calls_mutex);
  std::size_t renamed = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].what == "rename") renamed = i;
  }
  ASSERT_LT(renamed, calls.size()) << "the save did not rename a temporary file into place";
  const std::string temp = calls[renamed].path;
  EXPECT_NE(temp, file.string());
  bool flushed_before = false;
  for (std::size_t i = 0; i < renamed; ++i) {
    if (calls[i].what == "fsync" && calls[i].path == temp) flushed_before = true;
  }
  EXPECT_TRUE(flushed_before) << "the temporary file " << temp << " was not flushed before the rename";
}

}  // namespace
}  // namespace qm
