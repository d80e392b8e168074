// The state file survives a power cut during a save only when the new content is on disk
// before the rename makes it the file, and a disk that takes no more bytes ends the save
// instead of holding it. The program's own calls to fsync, rename and write are interposed
// here (definitions in the executable win over the C library's) and forwarded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// While set, a write to a file whose path holds this text takes no byte and is counted.
std::mutex stalled_mutex;
std::string stalled_path_part;
std::atomic<int> stalled_writes{0};
// Enough stalled writes to show a retry; past them writes go through, so that a writer that
// retries finishes (and its test fails) rather than hanging.
constexpr int kMostStalledWrites = 100;

bool stalls(int fd) {
  std::lock_guard lock(stalled_mutex);
  if (stalled_path_part.empty() || stalled_writes >= kMostStalledWrites) return false;
  return path_of(fd).find(stalled_path_part) != std::string::npos;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto forward = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (size > 0 && stalls(fd)) {
    ++stalled_writes;
    return 0;
  }
  return forward(fd, data, size);
}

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

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StateSave, AWriteThatTakesNoByteEndsTheSaveAndKeepsTheOldFile) {
  qm::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "state.json";
  Store old_store(file, State{});
  old_store.save();
  const std::string before = read_file(file);
  ASSERT_FALSE(before.empty());

  State changed;
  changed.install_id = "changed";
  Store store(file, changed);
  {
    std::lock_guard lock(stalled_mutex);
    stalled_path_part = "state.json.tmp-";
    stalled_writes = 0;
  }
  store.save();
  {
    std::lock_guard lock(stalled_mutex);
    stalled_path_part.clear();
  }

  EXPECT_EQ(stalled_writes, 1) << "a write that took no byte was tried again";
  EXPECT_EQ(read_file(file), before);
  // The temporary file went with the failed save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace qm
