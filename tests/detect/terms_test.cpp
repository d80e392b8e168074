/*
 * Checks how search terms become patterns. escape_literal backslashes only the listed punctuation.
 * compile_terms trims each term, drops those that trim to nothing and keeps the rest in order. A
 * lowercase "re:" prefix makes the rest a regular expression; any other term is matched as escaped
 * literal text. Matching ignores case either way, and one bad expression fails the whole list with
 * a message that names the trimmed term.
 */
#include "detect/terms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "match_helpers.h"

namespace qm::detect {
namespace {

using test::reported;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using V = std::vector<std::string>;

TEST(EscapeLiteral, EscapesExactlyTheEighteenCharacters) {
  EXPECT_EQ(escape_literal("#$&()*+-.?[\\]^{|}~"), R"(\#\$\&\(\)\*\+\-\.\?\[\\\]\^\{\|\}\~)");
  EXPECT_EQ(escape_literal("a b/\"'!@%,:;<=>_`\xC3\xA9"), "a b/\"'!@%,:;<=>_`\xC3\xA9");
}

TEST(CompileTerms, SkipsBlankTermsAndKeepsOrder) {
  Result<std::vector<TermPattern>> t = compile_terms({"  ", "", "\xE2\x80\x83\t\n", " one ", "re:two", "three"});
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_EQ(t->size(), 3u);
  EXPECT_EQ((*t)[0].term, "one");
  EXPECT_EQ((*t)[1].term, "re:two");
  EXPECT_EQ((*t)[2].term, "three");
}

struct TermCase {
  const char* term;
  const char* text;
  V found;
};

class TermMatches : public ::testing::TestWithParam<TermCase> {};

TEST_P(TermMatches, FindsExactlyTheseTexts) {
  const TermCase& c = GetParam();
  Result<std::vector<TermPattern>> t = compile_terms({c.term});
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_EQ(t->size(), 1u);
  V found;
  // reported gives the matched texts. Empty matches are dropped here, which is why the bare "re:"
  // case expects nothing.
  for (const std::string& s : reported((*t)[0].pattern, c.text)) {
    if (!s.empty()) found.push_back(s);
  }
  EXPECT_EQ(found, c.found) << c.term << " on " << c.text;
}

// The "Re:abc" case shows the prefix is case-sensitive: the term stays literal, so "reabc" is not
// found. The "one  two" case shows inner spacing must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Forms, TermMatches,
    ::testing::Values(TermCase{"  re:\\d+  ", "a 12 b 345", V{"12", "345"}}, TermCase{"re:", "abc", V{}},
                      TermCase{"Re:abc", "RE:ABC re:abc reabc", V{"RE:ABC", "re:abc"}},
                      TermCase{"a.b", "a.b A.B axb", V{"a.b", "A.B"}},
                      TermCase{"one  two", "one two one\ntwo one  two", V{"one  two"}},
                      TermCase{"re:Case No\\. \\d+", "case no. 12", V{"case no. 12"}},
                      TermCase{"C++ (v2) [draft] {x} a|b ^$ ~#&?*\\", "c++ (V2) [DRAFT] {X} A|B ^$ ~#&?*\\",
                               V{"c++ (V2) [DRAFT] {X} A|B ^$ ~#&?*\\"}},
                      TermCase{"Casey R. Holloway", "Claimant: CASEY R. HOLLOWAY", V{"CASEY R. HOLLOWAY"}},
                      // Inner white space stays as typed; only the ends are trimmed.
                      TermCase{"\xC2\xA0 privileged\t", "(privileged):", V{"privileged"}}));

// Compilation stops at the first invalid term: the third term, also invalid, never appears in the
// message. The spaces around the second term are trimmed from its quoted name. The message ends
// with the library's caret display under the failing position.
TEST(CompileTerms, InvalidPatternNamesTheTermAsTypedAndTheFault) {
  Result<std::vector<TermPattern>> t = compile_terms({"fine", "  re:(  ", "re:[never looked at"});
  ASSERT_FALSE(t.ok());
  EXPECT_THAT(t.error(), StartsWith("Search pattern \"re:(\" is not valid: "));
  EXPECT_THAT(t.error(), HasSubstr("missing closing parenthesis"));
  EXPECT_THAT(t.error(), HasSubstr("\n    (\n     ^"));
}

TEST(CompileTerms, OversizedPatternAnswersTheSizeLimitText) {
  Result<std::vector<TermPattern>> t = compile_terms({"re:(?:(?:(?:a{1000}){1000}){1000}){1000}"});
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error(),
            "Search pattern \"re:(?:(?:(?:a{1000}){1000}){1000}){1000}\" is not valid: Compiled regex exceeds size "
            "limit of 10485760 bytes.");
}

}  // namespace
}  // namespace qm::detect
