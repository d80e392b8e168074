#include "core/path_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(FileNameText, TakesTheLastComponentLikeAPathLibrary) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/a/b/report.pdf", "report.pdf"},
      {"report.pdf", "report.pdf"},
      {"/a/b/", "b"},
      {"/a/b/.", "b"},
      {"a/./b", "b"},
      {"./a", "a"},
      {"", ""},
      {"/", ""},
      {".", ""},
      {"/a/..", ""},
      {"..", ""},
      {"/a/.hidden", ".hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_text(c.path), c.name) << c.path;
  EXPECT_EQ(file_name_text("/a/b\xff.pdf"), "b\xEF\xBF\xBD.pdf");
}

TEST(HoldsNul, FindsANulAnywhereInTheWholeText) {
  using namespace std::string_view_literals;
  // A check that stopped at the first NUL, as the system does, would pass every one of these.
  for (std::string_view text : {"\0"sv, "a\0"sv, "/tmp/a\0/b.pdf"sv, "\0/etc"sv}) {
    EXPECT_TRUE(holds_nul(text)) << text.size();
  }
  for (std::string_view text : {""sv, "/tmp/a.pdf"sv, "0"sv}) EXPECT_FALSE(holds_nul(text)) << text;
}

}  // namespace
}  // namespace qm
