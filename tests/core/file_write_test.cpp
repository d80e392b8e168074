#include "core/file_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "support/test_support.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(OsErrorText, IsTheSystemMessageAndTheNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(ENOSPC), "No space left on device (os error 28)");
}

TEST(WrittenFile, ANewFileNeverOverwritesAnEntryHoldingItsPassingName) {
  test::TempDir dir;
  std::ofstream(dir / "first.part") << "someone else's";
  const fs::path names[] = {dir / "first.part", dir / "second.part"};
  int asked = 0;
  auto file = WrittenFile::write([&] { return names[asked++]; }, "mine");
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->temp_path(), dir / "second.part");
  EXPECT_EQ(test::read_bytes(dir / "first.part"), "someone else's");
  EXPECT_EQ(test::read_bytes(dir / "second.part"), "mine");
}

TEST(WrittenFile, OneThatTakesNoNameIsRemoved) {
  test::TempDir dir;
  {
    auto file = WrittenFile::write([&] { return dir / "passing"; }, "bytes");
    ASSERT_TRUE(file.ok()) << file.error();
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WrittenFile, ReplaceTakesTheNameOverTheOldFile) {
  test::TempDir dir;
  std::ofstream(dir / "state.json") << "old";
  auto file = WrittenFile::write([&] { return dir / "state.json.tmp"; }, "new");
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->replace(dir / "state.json"), 0);
  EXPECT_EQ(test::read_bytes(dir / "state.json"), "new");
  EXPECT_THAT(test::entry_names(dir.path()), ElementsAre("state.json"));
}

TEST(WrittenFile, ANewNameHeldByAnyEntryIsRefused) {
  test::TempDir dir;
  std::ofstream(dir / "file") << "kept";
  // A dangling link holds its name although nothing is there to open.
  fs::create_symlink(dir / "nowhere", dir / "link");
  auto file = WrittenFile::write([&] { return dir / "passing"; }, "new");
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(file->take_new_name(dir / "file"), EEXIST);
  EXPECT_EQ(file->take_new_name(dir / "link"), EEXIST);
  EXPECT_EQ(test::read_bytes(dir / "file"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(file->take_new_name(dir / "free"), 0);
  EXPECT_EQ(test::read_bytes(dir / "free"), "new");
  EXPECT_THAT(test::entry_names(dir.path()), ElementsAre("file", "free", "link"));
}

}  // namespace
}  // namespace qm
