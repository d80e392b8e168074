/*
 * Tests the naming helpers for productions. These are the folder name and created text made from a
 * broken-down time, the choice of a free output path by adding a counter, and the output file name
 * taken from either the source stem or the Bates range. unique_output_path is checked against real
 * files, folders and links in a temporary directory, so a name counts as taken only by what exists
 * on disk.
 */
#include "produce/names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Creates a one-byte file so that its name counts as taken.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// tm_mon counts from 0, so 2 is March. The folder name joins hour and minute without a colon,
// while the created text keeps it, and neither shows seconds.
TEST(ProductionFolderName, FormatsLocalStartTime) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  EXPECT_EQ(production_folder_name(t), "Production 2024-03-05 0907");
  EXPECT_EQ(created_text(t), "2024-03-05 09:07");
}

// With a.pdf and a (2).pdf both taken, the counter starts at 2 and moves on to 3. The counter goes
// before the extension, not after it.
TEST(UniqueOutputPath, SkipsTakenNamesWithCounterBeforeExtension) {
  test::TempDir dir;
  EXPECT_EQ(unique_output_path(dir.path(), "a", "pdf"), dir / "a.pdf");
  touch(dir / "a.pdf");
  touch(dir / "a (2).pdf");
  EXPECT_EQ(unique_output_path(dir.path(), "a", "pdf"), dir / "a (3).pdf");
  // A folder takes a name as well as a file does.
  fs::create_directory(dir / "Production log.csv");
  EXPECT_EQ(unique_output_path(dir.path(), "Production log", "csv"), dir / "Production log (2).csv");
}

TEST(UniqueOutputPath, EmptyExtensionAddsNoDot) {
  test::TempDir dir;
  fs::create_directory(dir / "Production 2024-03-05 0907");
  EXPECT_EQ(unique_output_path(dir.path(), "Production 2024-03-05 0907", ""), dir / "Production 2024-03-05 0907 (2)");
}

// The link named a.pdf points at nothing, so the name is handed out as free.
TEST(UniqueOutputPath, FollowsSymbolicLinksSoADanglingLinkCountsAsFree) {
  test::TempDir dir;
  fs::create_symlink(dir / "missing", dir / "a.pdf");
  EXPECT_EQ(unique_output_path(dir.path(), "a", "pdf"), dir / "a.pdf");
}

TEST(OutputFileName, NamesByStemOrBatesRange) {
  struct Case {
    bool by_bates;
    const char* first;
    const char* last;
    std::uint32_t pages;
    const char* source;
    const char* name;
  } cases[] = {
      {false, "A1", "A3", 3, "report.final.pdf", "report.final (produced)"},
      {false, "A1", "A3", 3, "notes", "notes (produced)"},
      {false, "A1", "A3", 3, ".hidden", ".hidden (produced)"},
      {false, "A1", "A3", 3, "..", ".. (produced)"},
      {false, "A1", "A3", 3, "", " (produced)"},
      {false, "A1", "A3", 3, "a.", "a (produced)"},
      {true, "ABC000001", "ABC000003", 3, "x.pdf", "ABC000001-ABC000003"},
      {true, "ABC000004", "ABC000004", 1, "x.pdf", "ABC000004"},
      {true, "ABC000004", "ABC000004", 0, "x.pdf", "ABC000004"},
      {true, "A/1", "B:2", 2, "x.pdf", "A_1-B_2"},
      {true, "\\/:*?\"<>|", "z", 1, "x.pdf", "_________"},
      {false, "", "", 1, "caf\xC3\xA9\t<1>.pdf", "caf\xC3\xA9\t_1_ (produced)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_file_name(c.by_bates, c.first, c.last, c.pages, c.source), c.name) << c.source;
  }
}

TEST(OutputFileName, ReplacesNulSoTheNameIsNotCutShort) {
  using namespace std::string_literals;
  // Each NUL becomes an underscore, both inside a number and when it is the whole number.
  EXPECT_EQ(output_file_name(true, "A\0B001"s, "A\0B002"s, 2, "x.pdf"), "A_B001-A_B002");
  EXPECT_EQ(output_file_name(true, "\0"s, "z", 1, "x.pdf"), "_");
  // Other control characters stay as they are.
  EXPECT_EQ(output_file_name(true, "A\x01\t\x7f", "z", 1, "x.pdf"), "A\x01\t\x7f");
}

TEST(UniqueOutputPath, AFolderHoldingNulCountsAsFree) {
  // The path cut at the NUL byte is the existing folder itself: asking about it would never
  // find a free name.
  test::TempDir dir;
  const fs::path folder = dir.path().string() + std::string(1, '\0') + "x";
  EXPECT_EQ(unique_output_path(folder, "a", "pdf"), folder / "a.pdf");
  EXPECT_EQ(unique_output_path(folder, "Production 2024-03-05 0907", ""), folder / "Production 2024-03-05 0907");
}

}  // namespace
}  // namespace qm::produce
