/*
 * Pins the exact JSON text the shell returns to the page for booleans, integers, sizes, positions,
 * window lists, chosen files and drag events, comparing each helper's string with a literal.
 * Strings inside are JSON-escaped, as the quote, backslash, newline and tab cases show, while
 * non-ASCII UTF-8 bytes pass through unescaped.
 */
#include "shell/shell_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::shell {
namespace {

// The page parses these texts, and the end-to-end suites compare them: each is pinned to the byte.
TEST(ShellAnswers, ExactTexts) {
  // 2147483647 is the largest 32-bit int and must print in full, as must negative values.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {boolean_json(true), "true"},
      {boolean_json(false), "false"},
      {integer_json(1), "1"},
      {integer_json(-2), "-2"},
      {size_json(1280, 820), R"({"width":1280,"height":820})"},
      {size_json(0, 0), R"({"width":0,"height":0})"},
      {position_json(-8, 2147483647), R"({"x":-8,"y":2147483647})"},
      {window_list_json("main"), R"(["main"])"},
      {window_list_json("a\"b\\c\n"), R"(["a\"b\\c\n"])"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// With nothing chosen, a single-file request answers null and a multiple request answers an empty
// array.
TEST(ShellAnswers, ChosenFiles) {
  struct Case {
    std::vector<std::string> paths;
    bool multiple;
    const char* json;
  } cases[] = {
      {{}, false, "null"},
      {{}, true, "[]"},
      {{"/home/a/Brief.pdf"}, false, R"("/home/a/Brief.pdf")"},
      {{"/home/a/Brief.pdf"}, true, R"(["/home/a/Brief.pdf"])"},
      // Without `multiple` only the first choice is answered.
      {{"/x/1.pdf", "/x/2.pdf"}, false, R"("/x/1.pdf")"},
      {{"/x/1.pdf", "/x/2.pdf", "/x/3.pdf"}, true, R"(["/x/1.pdf","/x/2.pdf","/x/3.pdf"])"},
      {{"/x/\"q\"\t\xC3\xA9.pdf"}, true, "[\"/x/\\\"q\\\"\\t\xC3\xA9.pdf\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_files_json(c.paths, c.multiple), c.json);
}

// Every payload lists type, paths and position in that order, with paths as a JSON array even when
// empty, and coordinates printed as integers.
TEST(ShellAnswers, DragPayloads) {
  struct Case {
    const char* type;
    std::vector<std::string> paths;
    double x, y;
    const char* json;
  } cases[] = {
      {"over", {}, 10, 20, R"({"type":"over","paths":[],"position":{"x":10,"y":20}})"},
      {"leave", {}, 0, 0, R"({"type":"leave","paths":[],"position":{"x":0,"y":0}})"},
      // Positions are cut toward zero, never rounded.
      {"over", {}, 10.9, -3.7, R"({"type":"over","paths":[],"position":{"x":10,"y":-3}})"},
      {"enter", {"/a.pdf"}, 1, 2, R"({"type":"enter","paths":["/a.pdf"],"position":{"x":1,"y":2}})"},
      {"drop",
       {"/d/one.pdf", "/d/two \"2\".pdf"},
       640,
       410,
       R"({"type":"drop","paths":["/d/one.pdf","/d/two \"2\".pdf"],"position":{"x":640,"y":410}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(drag_payload(c.type, c.paths, c.x, c.y), c.json) << c.type;
}

}  // namespace
}  // namespace qm::shell
