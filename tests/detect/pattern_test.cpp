#include "detect/pattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "match_helpers.h"

namespace qm::detect {
namespace {

using test::reported;
using ::testing::HasSubstr;
using V = std::vector<std::string>;

Pattern compiled(std::string_view source, bool case_insensitive = false) {
  Result<Pattern> p = Pattern::compile(source, case_insensitive);
  if (!p.ok()) throw std::logic_error("does not compile: " + p.error());
  return std::move(p).value();
}

struct DialectCase {
  const char* pattern;
  bool case_insensitive;
  const char* text;
  V found;
};

class Dialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Dialect, Matches) {
  const DialectCase& c = GetParam();
  EXPECT_EQ(reported(compiled(c.pattern, c.case_insensitive), c.text), c.found) << c.pattern << " on " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Dialect,
    ::testing::Values(
        // Unicode classes: Arabic-Indic digits, no-break space, letters outside ASCII.
        DialectCase{R"(\d+)", false,
                    "ab\xD9\xA1\xD9\xA2"
                    "3",
                    V{"\xD9\xA1\xD9\xA2"
                      "3"}},
        DialectCase{R"(a\sb)", false,
                    "a\xC2\xA0"
                    "b a\xE3\x80\x80"
                    "b",
                    V{"a\xC2\xA0"
                      "b",
                      "a\xE3\x80\x80"
                      "b"}},
        DialectCase{R"(\w+)", false,
                    "Stra\xC3\x9F"
                    "e!",
                    V{"Stra\xC3\x9F"
                      "e"}},
        DialectCase{R"(\bx)", false, "\xC3\xA9x x", V{"x"}},
        // Case-sensitive unless asked; simple case folding takes the Kelvin sign and long s.
        DialectCase{"kiss", false, "KISS kiss", V{"kiss"}},
        DialectCase{"kiss", true,
                    "KISS \xE2\x84\xAA"
                    "i\xC5\xBFs",
                    V{"KISS",
                      "\xE2\x84\xAA"
                      "i\xC5\xBFs"}},
        DialectCase{"(?i)[A-Z]+", false, "abc", V{"abc"}},
        DialectCase{"\xC3\xA9t\xC3\xA9", true, "\xC3\x89T\xC3\x89", V{"\xC3\x89T\xC3\x89"}},
        // "." stops at a line feed only; "^" and "$" are the ends of the text.
        DialectCase{"a.b", false, "a\nb a\rb", V{"a\rb"}}, DialectCase{"^b|c$", false, "a\nb\nc\n", V{}},
        DialectCase{"^a|c$", false, "a\nb\nc", V{"a", "c"}},
        // Leftmost-first: the earlier alternative wins, not the longer one.
        DialectCase{"ab|abcd", false, "abcd", V{"ab"}}, DialectCase{"a+", false, "aaa baa", V{"aaa", "aa"}},
        // White space in a pattern is significant.
        DialectCase{"a b", false, "ab a b", V{"a b"}},
        // Empty matches advance by whole characters and do not hide a later match.
        DialectCase{"", false, "\xC3\xA9x", V{"", "", ""}}, DialectCase{"x*", false, "\xC3\xA9xx", V{"", "xx", ""}},
        DialectCase{"a*|b", false, "b", V{"", "b", ""}}));

TEST(PatternCompile, SyntaxFaultNamesTheFaultAndMarksItsPlace) {
  Result<Pattern> p = Pattern::compile("ab\xC3\xA9(", true);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), "missing closing parenthesis at character 4:\n    ab\xC3\xA9(\n        ^");
}

TEST(PatternCompile, BackslashCIsRefused) {
  // \C could end a match in the middle of a character.
  EXPECT_FALSE(Pattern::compile(R"(a\C)", false).ok());
}

TEST(PatternCompile, NestingOver250LevelsFails) {
  auto nested = [](int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  EXPECT_TRUE(Pattern::compile(nested(250), false).ok());
  Result<Pattern> deep = Pattern::compile(nested(251), false);
  ASSERT_FALSE(deep.ok());
  EXPECT_THAT(deep.error(), HasSubstr("too deeply nested"));
}

TEST(PatternCompile, OversizedPatternGivesTheSizeLimitText) {
  Result<Pattern> p = Pattern::compile("(?:(?:(?:a{1000}){1000}){1000}){1000}", false);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error(), "Compiled regex exceeds size limit of 10485760 bytes.");
}

TEST(PatternSearch, RunawayBacktrackingEndsWithTheLimitError) {
  const Pattern p = compiled("(a+)+$");
  const std::string text = std::string(40, 'a') + "!";
  Matcher matcher;
  int matches = 0;
  Result<void> done = matcher.each(p, text, [&](const Match&) { ++matches; });
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), "match limit exceeded");
  EXPECT_EQ(matches, 0);
}

TEST(PatternSearch, DeepLegitimateRepetitionStaysWithinLimits) {
  // A group repeated over a long run of text must not trip the depth or stack limits.
  const Pattern p = compiled("(?:ab|cd)+", true);
  std::string text;
  for (int i = 0; i < 50000; ++i) text += (i % 2) ? "cd" : "AB";
  EXPECT_EQ(reported(p, text), V{text});
}

TEST(PatternSearch, InvalidUtf8TextIsAnErrorNotAMatch) {
  Matcher matcher;
  Result<void> done = matcher.each(compiled("a"), "a\xFF", [](const Match&) {});
  EXPECT_FALSE(done.ok());
}

TEST(PatternSearch, GroupOneIsAbsentWhenItTookNoPart) {
  const Pattern p = compiled("x(y)?|z");
  Matcher matcher;
  std::vector<Match> found;
  ASSERT_TRUE(matcher.each(p, "xy x z", [&](const Match& m) { found.push_back(m); }).ok());
  ASSERT_EQ(found.size(), 3u);
  ASSERT_TRUE(found[0].group1_start);
  EXPECT_EQ(*found[0].group1_start, 1u);
  EXPECT_EQ(found[0].group1_end, 2u);
  EXPECT_FALSE(found[1].group1_start);
  EXPECT_FALSE(found[2].group1_start);
}

}  // namespace
}  // namespace qm::detect
