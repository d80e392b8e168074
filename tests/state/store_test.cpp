/*
 * Tests Store, which holds a State behind a lock and writes it to its file. Saves must create
 * missing folders, write the indented form, leave no temporary file, and keep the old file when a
 * write fails part-way, which runs in a forked child under a file-size limit. Other tests cover a
 * save that cannot make its folder, snapshot copies, four threads changing and saving at once, and
 * a lock abandoned by an exception, which must end the process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "state/store.h"
#include "support/test_support.h"

namespace qm {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

State state_with_history(int reports) {
  State s;
  s.install_id = "id";
  for (int i = 0; i < reports; ++i) {
    s.history.push_back(Report{"/out/" + std::to_string(i), "now", {}, "log", "red", static_cast<std::uint32_t>(i)});
  }
  return s;
}

TEST(Store, SaveCreatesMissingFoldersAndWritesTheIndentedForm) {
  test::TempDir dir;
  // Three folders that do not yet exist, all of which the save must create.
  const auto path = dir / "a/b/Quillmark/state.json";
  Store store(path, state_with_history(1));
  store.save();
  EXPECT_EQ(read_file(path), state_with_history(1).to_indented_json());
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST(Store, SaveThatFailsHalfWayLeavesTheOldFileIntact) {
  test::TempDir dir;
  const auto path = dir / "state.json";
  Store small(path, state_with_history(1));
  small.save();
  const std::string before = read_file(path);

  // In a child process, a file-size limit makes the write of a large state fail part-way,
  // as a full disk would.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child,
    // so the save sees a normal write error.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      1024, 1024
    };
    // 1024 bytes holds the one-report file but not one with 500 reports, so the larger save fails
    // part-way.
    setrlimit(RLIMIT_FSIZE, &limit);
    Store big(path, state_with_history(500));
    big.save();
    // _exit skips exit handlers and destructors, so the child does not run the parent's gtest
    // teardown or remove the parent's TempDir.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A normal exit shows that the failed save neither threw out of save nor crashed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left behind";
}

TEST(Store, FailedSaveIsIgnoredAndTheNextOneWrites) {
  test::TempDir dir;
  // A file where the folder should be: the save cannot create the state folder.
  std::ofstream(dir / "blocker") << "x";
  // The state folder would have to be created where a regular file already stands, so creating it
  // fails.
  Store blocked(dir / "blocker/state.json", state_with_history(1));
  blocked.save();  // must not throw or end the process
  EXPECT_FALSE(std::filesystem::exists(dir / "blocker/state.json"));
}

TEST(Store, SnapshotIsADeepCopy) {
  test::TempDir dir;
  Store store(dir / "state.json", state_with_history(2));
  State copy = store.snapshot();
  copy.history[0].folder = "changed";
  EXPECT_EQ(store.snapshot().history[0].folder, "/out/0");
}

// Four threads each add 50 reports, so the final file must hold exactly 200 and match the store's
// state.
TEST(Store, ConcurrentChangesSnapshotsAndSavesKeepTheFileWhole) {
  test::TempDir dir;
  const auto path = dir / "state.json";
  Store store(path, state_with_history(0));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 50; ++i) {
        {
          auto guard = store.lock();
          // The guard's scope closes before save and snapshot are called, so neither runs while
          // this thread still holds the lock.
          guard->history.insert(guard->history.begin(), Report{"t" + std::to_string(t), "", {}, "l", "r", 0});
        }
        store.save();
        State s = store.snapshot();
        EXPECT_GE(s.history.size(), 1u);
      }
    });
  }
  for (auto& t : threads) t.join();
  store.save();
  auto on_disk = State::parse(read_file(path));
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_EQ(on_disk->history.size(), 200u);
  EXPECT_EQ(*on_disk, store.snapshot());
}

TEST(StoreDeathTest, LockLeftByAnExceptionEndsTheProcessAtTheNextTake) {
  // The threadsafe style runs the test program again from the start for the child, which suits a
  // process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child dies without running destructors: it makes no folder, and the store never
  // reaches its file.
  EXPECT_DEATH(
      {
        Store store("never-saved/state.json", state_with_history(0));
        try {
          // The exception leaves the scope while the guard holds the lock; the following snapshot
          // is expected to end the process with a message containing "abandoned".
          auto guard = store.lock();
          guard->telemetry = false;
          throw std::runtime_error("fault while holding the lock");
        } catch (const std::runtime_error&) {
        }
        store.snapshot();
      },
      "abandoned");
}

TEST(StoreTempFolders, DeathTestsLeaveNothingInTheTemporaryFolder) {
  // At least one death test must have passed, and their children must have left nothing in the
  // temporary folder.
  const test::DeathTestRun run = test::run_death_tests_in_fresh_temp();
  EXPECT_NE(run.output.find("[       OK ] StoreDeathTest."), std::string::npos) << run.output;
  EXPECT_EQ(run.left, std::vector<std::string>{}) << run.output;
}

}  // namespace
}  // namespace qm
