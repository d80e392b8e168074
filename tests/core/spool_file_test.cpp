/*
 * Tests SpoolFile, which appends pieces of bytes to a file that holds no name in its folder.
 * append returns each piece's offset and size range, and read passes that range's bytes to a
 * callback, which read_back joins. Reads past the end fail, and create falls back to the temporary
 * folder when the given folder cannot hold the file.
 */
#include "core/spool_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace qm {
namespace {

// Bytes of every value, so that a piece read from the wrong place or cut short shows.
std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // 131 is odd, so each run of 256 consecutive i covers all 256 byte values, and the seed shifts
  // the starting value for each piece.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17) & 0xFF);
  return bytes;
}

std::string read_back(const SpoolFile& spool, SpoolFile::Range range) {
  std::string out;
  auto read = spool.read(range, [&](std::string_view bytes) { out.append(bytes); });
  EXPECT_TRUE(read.ok()) << read.error();
  return out;
}

TEST(SpoolFile, GivesBackEachPieceFromItsRangeInAnyOrderAndLeavesNoEntry) {
  test::TempDir dir;
  auto spool = SpoolFile::create(dir.path());
  ASSERT_TRUE(spool.ok()) << spool.error();
  // Around the read block of 64 KiB, and nothing at all.
  const std::vector<std::size_t> sizes = {1, 0, 65535, 65536, 65537, 300000, 7};
  std::vector<std::string> pieces;
  std::vector<SpoolFile::Range> ranges;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    pieces.push_back(pattern(sizes[i], static_cast<unsigned>(i)));
    auto range = spool->append(pieces.back());
    ASSERT_TRUE(range.ok()) << range.error();
    ranges.push_back(*range);
  }
  // The folder lists nothing even while the spool holds more than 400 KiB.
  EXPECT_TRUE(test::entry_names(dir.path()).empty()) << "the spool file has a name";
  // Reading in reverse order shows that each read seeks to its own range instead of continuing
  // from the last position.
  for (std::size_t i = sizes.size(); i-- > 0;) {
    EXPECT_EQ(ranges[i].size, sizes[i]);
    EXPECT_TRUE(read_back(*spool, ranges[i]) == pieces[i]) << "piece " << i;
  }
}

TEST(SpoolFile, ARangeBeyondItsEndIsAFailure) {
  test::TempDir dir;
  auto spool = SpoolFile::create(dir.path());
  ASSERT_TRUE(spool.ok()) << spool.error();
  auto range = spool->append("twelve bytes");
  ASSERT_TRUE(range.ok());
  std::string seen;
  // The range starts 4 bytes past the piece's start and keeps its size, so it ends 4 bytes past
  // the file's end.
  auto read = spool->read({range->offset + 4, range->size}, [&](std::string_view bytes) { seen.append(bytes); });
  EXPECT_FALSE(read.ok());
}

TEST(SpoolFile, AFolderThatCannotHoldItFallsBackToTheTemporaryFolder) {
  test::TempDir dir;
  auto spool = SpoolFile::create(dir / "missing" / "folder");
  ASSERT_TRUE(spool.ok()) << spool.error();
  auto range = spool->append("kept elsewhere");
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(read_back(*spool, *range), "kept elsewhere");
}

}  // namespace
}  // namespace qm
