/*
 * Tests page scanning end to end. Text is laid out as a monospaced page and scanned with chosen
 * catalogue rules and compiled search terms. The hits are then compared by kind and text, by
 * rectangles and confidence, or by their JSON form. It also checks how rule selection orders and
 * filters kinds, and how a runaway term is reported.
 */
#include "detect/page_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "page_fixture.h"

namespace qm::detect {
namespace {

using test::layout_page;
using ::testing::HasSubstr;

// Reduces a Hit to kind and text so whole hit lists compare with EXPECT_EQ; the operator<< below
// lets gtest print mismatches.
struct Seen {
  std::string kind;
  std::string text;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.kind << ":" << s.text; }

// Compiles the terms, selects rules by kind and scans one laid-out page. Any failure becomes a
// logic_error, so the test stops instead of comparing partial hits.
std::vector<Hit> scan(std::string_view text, const std::vector<std::string>& kinds,
                      const std::vector<std::string>& terms = {}, std::uint16_t page = 0) {
  Result<std::vector<TermPattern>> t = compile_terms(terms);
  if (!t.ok()) throw std::logic_error(t.error());
  Matcher matcher;
  std::vector<Hit> hits;
  Result<void> done = scan_page(layout_page(text), page, select_rules(detection_rules(), kinds), *t, matcher, hits);
  if (!done.ok()) throw std::logic_error(done.error());
  return hits;
}

std::vector<Seen> seen(const std::vector<Hit>& hits) {
  std::vector<Seen> out;
  for (const Hit& h : hits) out.push_back({h.kind, h.text});
  return out;
}

// Kinds come back in catalogue order (ssn before date) whatever order they are asked in, and
// duplicates come back once. Unknown names, the term kind and an upper-case SSN are dropped, and
// an empty request selects nothing.
TEST(SelectRules, CatalogueOrderEachOnceUnknownIgnored) {
  const auto selected = select_rules(detection_rules(), {"date", "ssn", "term", "ssn", "nonesuch", "SSN"});
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0]->kind, "ssn");
  EXPECT_EQ(selected[1]->kind, "date");
  EXPECT_TRUE(select_rules(detection_rules(), {}).empty());
}

TEST(ScanPage, RulesInCatalogueOrderThenTermsInTermOrder) {
  const std::string text =
      "Date of birth: 04/12/1987\n"
      "SSN 123-45-6789, other 666-12-3456\n"
      "Bank account No: 004471829911\n"
      "Casey wrote on 03/02/2026 to casey";
  // Duplicate kinds collapse, but duplicate terms do not: casey is listed twice and reported
  // twice. The term casey also finds Casey. Each term runs over the whole page in turn, so the
  // digit term reports 3456 from the number the SSN validator refused.
  const std::vector<Hit> hits =
      scan(text, {"date", "account", "dob", "ssn", "ssn"}, {"casey", "re:\\d{4}\\b", "casey"});
  const std::vector<Seen> expected = {{"ssn", "123-45-6789"},       // 666-12-3456 is rejected by the validator
                                      {"account", "004471829911"},  // group 1 only
                                      {"dob", "04/12/1987"},
                                      {"date", "04/12/1987"},
                                      {"date", "03/02/2026"},
                                      {"term", "Casey"},
                                      {"term", "casey"},
                                      {"term", "1987"},
                                      {"term", "6789"},
                                      {"term", "3456"},
                                      {"term", "9911"},
                                      {"term", "2026"},
                                      {"term", "Casey"},
                                      {"term", "casey"}};
  EXPECT_EQ(seen(hits), expected);
}

TEST(ScanPage, DobAndDateShareTextAndRectanglesButNotConfidence) {
  const std::vector<Hit> hits = scan("Date of birth: 04/12/1987", {"dob", "date"});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].rects, hits[1].rects);
  EXPECT_EQ(hits[0].conf, 0.9f);
  EXPECT_EQ(hits[1].conf, 0.4f);
  ASSERT_EQ(hits[0].rects.size(), 1u);
  // The label "Date of birth: " is 15 cells wide, so the box starts at cell 15 and spans the 10
  // characters of the date.
  EXPECT_FLOAT_EQ(hits[0].rects[0].x, 15 * test::kCellW);  // the date only, not the label
  EXPECT_FLOAT_EQ(hits[0].rects[0].w, 10 * test::kCellW);
}

TEST(ScanPage, MatchWithoutBoxesGivesNoHitAndTermsFindAcrossLines) {
  pdf::PageText page = layout_page("SSN 123-45-6789\nCasey\nHolloway");
  for (pdf::CharBox& c : page.chars) {
    // Offsets below 16 cover "SSN 123-45-6789" and its line feed, so the SSN match has no boxes
    // and gives no hit.
    if (c.offset < 16) c.rect.reset();
  }
  Result<std::vector<TermPattern>> t = compile_terms({"re:casey\\s+holloway"});
  ASSERT_TRUE(t.ok());
  Matcher matcher;
  std::vector<Hit> hits;
  ASSERT_TRUE(scan_page(page, 7, select_rules(detection_rules(), {"ssn"}), *t, matcher, hits).ok());
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].page, 7);
  // \s takes the line feed, and the hit has two rectangles, one for each line. Terms carry
  // confidence 1.0, and the page number is stored as given.
  EXPECT_EQ(hits[0].text, "Casey\nHolloway");
  EXPECT_EQ(hits[0].rects.size(), 2u);
  EXPECT_EQ(hits[0].conf, 1.0f);
}

TEST(ScanPage, RunawayTermFailsWithTheTermAndPage) {
  Result<std::vector<TermPattern>> t = compile_terms({" re:(a+)+$ "});
  ASSERT_TRUE(t.ok());
  Matcher matcher;
  std::vector<Hit> hits;
  const std::string runaway = std::string(40, 'a').append("!");
  Result<void> done = scan_page(layout_page(runaway), 2, {}, *t, matcher, hits);
  ASSERT_FALSE(done.ok());
  // The term is shown without its surrounding spaces, and the zero-based page 2 is shown as page
  // 3.
  EXPECT_EQ(done.error(),
            "Search pattern \"re:(a+)+$\" needs too much work on page 3 (match limit exceeded). Simplify the pattern "
            "and scan again.");
}

TEST(HitJson, KeysInOrderAndShortestFloats) {
  std::vector<Hit> hits = {
      Hit{3, "ssn", "a\"b\\c", {Rect{0.5f, 0.25f, 0.1f, 1}, Rect{0, 0, 0, 0}}, 0.95f},
      Hit{65535, "term", "\xC3\xA9", {Rect{}}, 1.0f},
  };
  // Keys come in a fixed order. Floats take their shortest form, with .0 added to whole values.
  // Quotes and backslashes are escaped, and non-ASCII bytes are written unchanged.
  EXPECT_EQ(
      serialize_hits(hits),
      R"([{"page":3,"kind":"ssn","text":"a\"b\\c","rects":[{"x":0.5,"y":0.25,"w":0.1,"h":1.0},)"
      R"({"x":0.0,"y":0.0,"w":0.0,"h":0.0}],"conf":0.95},)"
      "{\"page\":65535,\"kind\":\"term\",\"text\":\"\xC3\xA9\",\"rects\":[{\"x\":0.0,\"y\":0.0,\"w\":0.0,\"h\":0.0}],"
      "\"conf\":1.0}]");
  EXPECT_EQ(serialize_hits({}), "[]");
  std::string out;
  Hit{0, "date", "x", {Rect{}}, 0.4f}.serialize(out);
  EXPECT_THAT(out, HasSubstr("\"conf\":0.4}"));
  out.clear();
  Hit{0, "card", "x", {Rect{}}, 0.9f}.serialize(out);
  EXPECT_THAT(out, HasSubstr("\"conf\":0.9}"));
}

}  // namespace
}  // namespace qm::detect
