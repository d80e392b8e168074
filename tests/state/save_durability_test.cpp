// The state file survives a power cut during a save only when the new content is on disk
// before the rename makes it the file, and a disk that takes no more bytes ends the save
// instead of holding it. The program's own calls to fsync, rename and write are interposed
// here (definitions in the executable win over the C library's) and forwarded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "state/store.h"
#include "support/interposed_io.h"
#include "support/test_support.h"

namespace {

struct Call {
  std::string what;  // "fsync" or "rename"
  std::string path;  // the file flushed, or the name renamed from
};

std::mutex calls_mutex;
bool recording = false;
std::vector<Call> calls;
std::string failing_folder;  // flushes of this folder fail, as on a failing disk

void record(std::string what, std::string path) {
  std::lock_guard lock(calls_mutex);
  if (recording) calls.push_back({std::move(what), std::move(path)});
}

}  // namespace

QM_TEST_INTERPOSE_WRITE()

extern "C" int fsync(int fd) {
  static const auto forward = qm::test::real_function<int (*)(int)>("fsync");
  const std::string path = qm::test::fd_path(fd);
  record("fsync", path);
  {
    std::lock_guard lock(calls_mutex);
    if (!failing_folder.empty() && path == failing_folder) {
      errno = EIO;
      return -1;
    }
  }
  return forward(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto forward = qm::test::real_function<int (*)(const char*, const char*)>("rename");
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
  // The new name is an entry of the folder, on the disk only once the folder is flushed.
  bool folder_flushed_after = false;
  for (std::size_t i = renamed + 1; i < calls.size(); ++i) {
    if (calls[i].what == "fsync" && calls[i].path == dir.path().string()) folder_flushed_after = true;
  }
  EXPECT_TRUE(folder_flushed_after) << "the folder was not flushed after the rename";
}

TEST(StateSave, AFolderThatCannotBeFlushedFailsTheSave) {
  qm::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "state.json";
  {
    std::lock_guard lock(calls_mutex);
    failing_folder = dir.path().string();
  }
  const bool written = write_file_atomically(file, "{}\n");
  {
    std::lock_guard lock(calls_mutex);
    failing_folder.clear();
  }
  EXPECT_FALSE(written) << "a save whose name may not outlast a power cut was reported as done";
}

TEST(StateSave, AWriteThatTakesNoByteEndsTheSaveAndKeepsTheOldFile) {
  qm::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "state.json";
  Store old_store(file, State{});
  old_store.save();
  const std::string before = test::read_bytes(file);
  ASSERT_FALSE(before.empty());

  State changed;
  changed.install_id = "changed";
  Store store(file, changed);
  const int stalled = test::stalled_writes_during("state.json.tmp-", [&] { store.save(); });

  EXPECT_EQ(stalled, 1) << "a write that took no byte was tried again";
  EXPECT_EQ(test::read_bytes(file), before);
  // The temporary file went with the failed save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace qm
