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

}  // namespace
}  // namespace qm
