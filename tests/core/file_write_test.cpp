/*
 * Tests a writer that puts bytes into a file under a passing name and then either moves that file
 * onto a final name or removes it when the object goes away. The passing name comes from a
 * callable, which is asked again whenever the name it gave is already held. Bytes arrive either as
 * one string through write, or through write_from from a fill callback that pushes pieces into a
 * ByteSink. A failing sink, a failed fill or a throwing fill must each leave the folder empty. The
 * folder helpers and os_error_text report errno numbers, and the system message with its number.
 */
#include "core/file_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(OsErrorText, IsTheSystemMessageAndTheNumber) {
  // Each text is the system message followed by the errno number in parentheses; the numbers are
  // the ones these names have on Linux, where the /proc reading below also runs.
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(ENOSPC), "No space left on device (os error 28)");
}

TEST(WrittenFile, ANewFileNeverOverwritesAnEntryHoldingItsPassingName) {
  test::TempDir dir;
  // The first name the callable offers is already held, by content that must survive untouched.
  std::ofstream(dir / "first.part") << "someone else's";
  const fs::path names[] = {dir / "first.part", dir / "second.part"};
  int asked = 0;
  // Each call of the callable advances asked, so the second name is used only after the first was
  // found taken.
  auto file = WrittenFile::write([&] { return names[asked++]; }, "mine");
  ASSERT_TRUE(file.ok()) << file.error();
  // temp_path reports the name the file actually took, not the first one asked for.
  EXPECT_EQ(file->temp_path(), dir / "second.part");
  EXPECT_EQ(test::read_bytes(dir / "first.part"), "someone else's");
  EXPECT_EQ(test::read_bytes(dir / "second.part"), "mine");
}

TEST(WrittenFile, OneThatTakesNoNameIsRemoved) {
  test::TempDir dir;
  {
    // The inner block destroys the file object before the check; since neither replace nor
    // take_new_name was called, its passing name is removed.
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
  // replace returns 0 on success and otherwise an errno value; it overwrites an existing target,
  // and afterwards the .tmp name is gone, so one entry remains.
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
  // Both a regular file and a link whose target does not exist give EEXIST, so the test is on the
  // name itself and never follows the link.
  EXPECT_EQ(file->take_new_name(dir / "file"), EEXIST);
  EXPECT_EQ(file->take_new_name(dir / "link"), EEXIST);
  EXPECT_EQ(test::read_bytes(dir / "file"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  // The dangling link was not followed to make its target.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // On a free name the call succeeds and the passing name leaves the folder, as the listing of
  // exactly three entries shows.
  EXPECT_EQ(file->take_new_name(dir / "free"), 0);
  EXPECT_EQ(test::read_bytes(dir / "free"), "new");
  EXPECT_THAT(test::entry_names(dir.path()), ElementsAre("file", "free", "link"));
}

TEST(WrittenFile, BytesMadeWhileWrittenReachTheFileWholeAndInOrder) {
  test::TempDir dir;
  // Pieces below, at and above the block the writer gathers, so that every way of passing
  // them on is taken.
  const std::size_t block = 1 << 20;
  // Piece i is filled with the letter 'a' + i, so a piece that is dropped, repeated or moved shows
  // up as a mismatch.
  const std::vector<std::size_t> sizes = {0, 1, block - 1, 2, block, 3, block + 1, 5, 3 * block + 7, 11};
  std::string expected;
  auto file = WrittenFile::write_from([&] { return dir / "made"; },
                                      [&](const ByteSink& sink) -> Result<void> {
                                        for (std::size_t i = 0; i < sizes.size(); ++i) {
                                          const std::string piece(sizes[i], static_cast<char>('a' + i));
                                          expected += piece;
                                          // QM_TRY_VOID returns the sink's failure from the fill
                                          // at once, which ends the loop.
                                          QM_TRY_VOID(sink(piece));
                                        }
                                        return {};
                                      });
  ASSERT_TRUE(file.ok()) << file.error();
  // Comparing with == inside EXPECT_TRUE means a failure prints no copy of strings several
  // megabytes long.
  EXPECT_TRUE(test::read_bytes(dir / "made") == expected);
}

TEST(WrittenFile, AFailedFillLeavesNoFileAndGivesItsOwnText) {
  test::TempDir dir;
  auto file = WrittenFile::write_from([&] { return dir / "made"; },
                                      [](const ByteSink& sink) -> Result<void> {
                                        // Three times the block size is put before the fill
                                        // reports its own failure, and the folder must still end
                                        // empty.
                                        QM_TRY_VOID(sink(std::string(3 << 20, 'x')));
                                        return fail("the document could not be assembled");
                                      });
  ASSERT_FALSE(file.ok());
  // The fill's own message passes through unchanged; it is not replaced by a write error.
  EXPECT_EQ(file.error(), "the document could not be assembled");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Descriptors of this process open on an entry of `folder` (a removed one too).
std::vector<std::string> descriptors_in(const fs::path& folder) {
  std::vector<std::string> open;
  // Each entry of /proc/self/fd is a link naming what the descriptor is open on. A removed file
  // reads as its old path with a " (deleted)" suffix, so it still starts with the folder.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // The error_code overload lets a descriptor that closes between the listing and the read be
    // skipped instead of throwing.
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    // rfind from position 0 is a prefix test. The trailing slash stops a sibling folder whose name
    // merely starts with the same text from matching.
    if (!ec && target.rfind(folder.string() + "/", 0) == 0) open.push_back(target);
  }
  return open;
}

TEST(WrittenFile, AFillThatThrowsLeavesNoFileAndNoOpenDescriptor) {
  test::TempDir dir;
  // The exception leaves write_from uncaught, and the descriptor and the partial file opened for
  // the fill must both be released on the way out.
  EXPECT_THROW(WrittenFile::write_from([&] { return dir / "made"; },
                                       [](const ByteSink& sink) -> Result<void> {
                                         QM_TRY_VOID(sink("some bytes"));
                                         throw std::runtime_error("the fill broke");
                                       }),
               std::runtime_error);
  EXPECT_THAT(descriptors_in(dir.path()), ::testing::IsEmpty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WrittenFile, AFullDiskFailsTheSinkAndLeavesNoFile) {
  test::TempDir dir;
  bool sink_failed = false;
  // Declared outside the block so the result outlives the size limit, which is lifted when
  // disk_full leaves scope before the checks run.
  Result<WrittenFile> file = fail("not run");
  {
    // Eight pieces of 512 KiB, 4 MiB in all, exceed the 1 MiB allowed, so some write must fail.
    test::ScopedFileSizeLimit disk_full(1 << 20);
    file = WrittenFile::write_from([&] { return dir / "made"; },
                                   [&](const ByteSink& sink) -> Result<void> {
                                     for (int i = 0; i < 8; ++i) {
                                       Result<void> put = sink(std::string(1 << 19, 'x'));
                                       if (!put.ok()) {
                                         sink_failed = true;
                                         return put;
                                       }
                                     }
                                     return {};
                                   });
  }
  ASSERT_FALSE(file.ok());
  // The failure must reach the fill through the sink's result, not only at the end of write_from.
  EXPECT_TRUE(sink_failed) << "the failure was not reported while the bytes were being made";
  EXPECT_EQ(file.error(), "File too large (os error 27)");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Folders, NewFolderIsMadeWithItsParentsAndNeverShared) {
  test::TempDir dir;
  std::ofstream(dir / "file") << "in the way";
  // Each path is tried with create_new_folder and then with create_folder_all, and both errno
  // results are checked.
  struct Case {
    fs::path path;
    int new_folder;  // create_new_folder
    int all;         // create_folder_all, after it
  } cases[] = {
      {dir / "a" / "b" / "c", 0, 0},
      {dir / "a" / "b", EEXIST, 0},
      {dir / "file" / "sub", ENOTDIR, ENOTDIR},
      {dir / "file", EEXIST, EEXIST},
      {fs::path(dir.path().string() + std::string("/nul\0byte", 9)), EINVAL, EINVAL},
  };
  // Order matters: the first row makes a/b/c, so the second finds a/b already there. There
  // create_new_folder gives EEXIST while create_folder_all accepts the existing folder, but both
  // refuse a path through a file with ENOTDIR.
  for (const Case& c : cases) {
    EXPECT_EQ(create_new_folder(c.path), c.new_folder) << c.path;
    EXPECT_EQ(create_folder_all(c.path), c.all) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  // The embedded NUL is refused with EINVAL; the path is not cut at it, which would have made a
  // folder named nul.
  EXPECT_FALSE(fs::exists(dir / "nul"));
}

}  // namespace
}  // namespace qm
