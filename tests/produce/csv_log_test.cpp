/*
 * Checks the production's log and file-writing helpers: how CSV fields are quoted, how redaction
 * rows are built, and how CSV and produced files get free names without replacing anything already
 * there. Failed writes, forced by a file size limit, an invalid name or a taken name, must leave
 * no new or partial file and report the operating system's error text. The message shown when a
 * write fails and the hex form of SHA-256 digests are checked too.
 */
#include "produce/csv_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/file_write.h"
#include "core/sha256.h"
#include "produce/new_file.h"
#include "produce/redaction_log.h"
#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; an unreadable path gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only comma, double quote and line feed cause quoting, with inner quotes doubled; a carriage
// return, empty fields and edge spaces pass as they are.
TEST(CsvRow, QuotesOnlyCommaQuoteAndLineFeed) {
  struct Case {
    std::vector<std::string_view> fields;
    const char* line;
  } cases[] = {
      {{"a", "b"}, "a,b\n"},
      {{"a,b"}, "\"a,b\"\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
      {{"two\nlines"}, "\"two\nlines\"\n"},
      {{"\r", "", " pad "}, "\r,, pad \n"},
      {{"", ""}, ",\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_row(c.fields), c.line);
}

// A redaction with no rectangles still gets its row; an empty reason becomes "Redacted", while a
// reason of only spaces is kept as is.
TEST(RedactionLog, OneRowPerRedactionWithReasonUntrimmed) {
  Redaction empty{0, {}, ""};
  Redaction spaces{0, {}, "   "};
  Redaction named{0, {Rect{0, 0, 1, 1}}, "Privileged, attorney"};
  std::string log(kRedactionLogHeader);
  // Every row repeats the Bates number, source file and page passed here.
  add_redaction_log_rows(log, {&empty, &spaces, &named}, "ABC000007", "a.pdf", 3);
  EXPECT_EQ(log,
            "Bates Number,Source File,Source Page,Reason\n"
            "ABC000007,a.pdf,3,Redacted\n"
            "ABC000007,a.pdf,3,   \n"
            "ABC000007,a.pdf,3,\"Privileged, attorney\"\n");
}

// A second log with the same title gets " (2)" and leaves the first untouched.
TEST(WriteCsvFile, WritesUnderAFreeNameAndAnswersThePath) {
  test::TempDir dir;
  auto first = write_csv_file(dir.path(), "Production log", "h\n");
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = write_csv_file(dir.path(), "Production log", "h2\n");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*first, (dir / "Production log.csv").string());
  EXPECT_EQ(*second, (dir / "Production log (2).csv").string());
  EXPECT_EQ(read_file(dir / "Production log (2).csv"), "h2\n");
}

// The error is the system's text for ENOENT with its number, without the path.
TEST(WriteCsvFile, FailureIsTheIoErrorTextAlone) {
  test::TempDir dir;
  auto missing = write_csv_file(dir / "no-such-folder", "Redaction log", "h\n");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// The existing a.pdf forces the new file onto the next free name, "a (2).pdf".
TEST(WriteNewFile, AFailedWriteLeavesNoFileBehind) {
  test::TempDir dir;
  std::ofstream(dir / "a.pdf") << "finished before";
  const std::string bytes(64 * 1024, 'x');
  NewFile file = [&] {
    // The size limit holds only inside the lambda, so the checks below run without it; 64 KiB
    // against 4096 bytes makes the write fail with EFBIG.
    test::ScopedFileSizeLimit disk_full(4096);
    return write_new_file(dir.path(), "a", "pdf", bytes);
  }();
  ASSERT_FALSE(file.written.ok());
  EXPECT_EQ(file.written.error(), "File too large (os error 27)");
  // The name the file was to have, for the message; neither it nor a partial file is there.
  EXPECT_EQ(file.path, dir / "a (2).pdf");
  // Neither the planned name nor any passing name is left in the folder.
  EXPECT_THAT(test::entry_names(dir.path()), ::testing::ElementsAre("a.pdf"));
  EXPECT_EQ(read_file(dir / "a.pdf"), "finished before");
}

TEST(WriteNewFile, ANameTakenAfterTheLookIsNotReplaced) {
  test::TempDir dir;
  // A dangling link looks free to the name search but holds the name: the way an entry made
  // between the look and the naming does.
  fs::create_symlink(dir / "elsewhere", dir / "a.pdf");
  NewFile file = write_new_file(dir.path(), "a", "pdf", "whole");
  ASSERT_TRUE(file.written.ok()) << file.written.error();
  EXPECT_EQ(file.path, dir / "a (2).pdf");
  EXPECT_EQ(read_file(file.path), "whole");
  EXPECT_TRUE(fs::is_symlink(dir / "a.pdf"));
  // The link's target was not created, so the write did not go through the link.
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  EXPECT_THAT(test::entry_names(dir.path()), ::testing::ElementsAre("a (2).pdf", "a.pdf"));
}

// The umask is set so the expected 0644 does not depend on the runner's environment, and restored
// at once.
TEST(WriteNewFile, TheFileGetsTheUsualPermissions) {
  test::TempDir dir;
  const mode_t old_mask = ::umask(022);
  NewFile file = write_new_file(dir.path(), "a", "pdf", "whole");
  ::umask(old_mask);
  ASSERT_TRUE(file.written.ok()) << file.written.error();
  EXPECT_EQ(fs::status(file.path).permissions(), fs::perms(0644));
}

// Operating system paths end at the first NUL, so the name would be read as "kept"; the write is
// refused with EINVAL and the existing file is not touched.
TEST(WriteNewFile, PathHoldingNulIsRefusedNotCutShort) {
  test::TempDir dir;
  std::ofstream(dir / "kept") << "old";
  NewFile file = write_new_file(dir.path(), "kept" + std::string(1, '\0') + "tail", "pdf", "new");
  ASSERT_FALSE(file.written.ok());
  EXPECT_EQ(file.written.error(), "Invalid argument (os error 22)");
  EXPECT_EQ(read_file(dir / "kept"), "old");
  EXPECT_THAT(test::entry_names(dir.path()), ::testing::ElementsAre("kept"));
}

// A 16-byte limit against 4096 bytes fails the log, and the folder stays empty.
TEST(WriteCsvFile, AFailedWriteLeavesNoLog) {
  test::TempDir dir;
  test::ScopedFileSizeLimit disk_full(16);
  auto written = write_csv_file(dir.path(), "Production log", std::string(4096, 'h'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The invalid byte 0xFF becomes the UTF-8 replacement character in the message.
TEST(CannotWriteMessage, NamesThePathAndTheError) {
  EXPECT_EQ(cannot_write_message("/out/a\xff.pdf", os_error_text(13)),
            "Cannot write /out/a\xEF\xBF\xBD.pdf: Permission denied (os error 13)");
}

// The well-known SHA-256 of empty input.
TEST(HexDigest, EmptyInputGivesTheStandardValue) {
  EXPECT_EQ(hex_digest(sha256_digest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Bytes below 0x10 keep their leading zero: 0x0a prints "0a", so 32 bytes always make 64
  // characters.
  Sha256 low{};
  low[0] = 0x0a;
  low[31] = 0xf0;
  std::string text = hex_digest(low);
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(text.substr(0, 2), "0a");
  EXPECT_EQ(text.substr(62), "f0");
}

}  // namespace
}  // namespace qm::produce
