/*
 * Tests the "scan" command end to end: SetUp asks for the sample PDF, and each test sends JSON
 * request lines through invoke and checks the answered hits. scan_request builds one request line,
 * and the fixture's run returns one answer per request in request order while keeping the raw
 * output for format checks. seen reduces each hit to page, kind and text so whole hit lists
 * compare with ==, and conf and rects are checked separately. The cases cover rule kinds, literal
 * and "re:" terms, matches over two lines, which error wins, a runaway pattern and concurrent
 * scans.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf/sample_document.h"
#include "support/invoke.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// All nine rule kinds; in the first test the expected hits on page 0 follow this same order.
const std::vector<std::string> kAllKinds = {"ssn", "email", "phone", "card",   "account",
                                            "ein", "dob",   "date",  "address"};
// Leaves out "ein" and "date". Against the first test's list this gives 7 hits on page 0 (ssn,
// email, phone, card, account, dob, address) and 1 on page 1 (ssn), which the defaults test
// counts.
const std::vector<std::string> kFrontEndKinds = {"ssn", "email", "phone", "card", "account", "dob", "address"};

// Writes {"cmd":"scan","args":{"path","kinds","terms"}} as one line; the error test writes
// malformed args by hand instead.
std::string scan_request(const std::string& path, const std::vector<std::string>& kinds,
                         const std::vector<std::string>& terms) {
  json::Value args = json::Value::object();
  args["path"] = path;
  args["kinds"] = kinds;
  args["terms"] = terms;
  return json::Value{{"cmd", "scan"}, {"args", args}}.dump();
}

// The defaulted == lets whole vectors be compared, and operator<< makes gtest print mismatches as
// page:kind:text.
struct Seen {
  int page;
  std::string kind;
  std::string text;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.page << ":" << s.kind << ":" << s.text; }

// Keeps the answer order and drops conf and rects.
std::vector<Seen> seen(const json::Value& hits) {
  std::vector<Seen> out;
  for (const json::Value& h : hits) out.push_back({h["page"].get<int>(), h["kind"], h["text"]});
  return out;
}

// The claimant's e-mail address as the sample writes it on its contact line.
std::string sample_email() {
  // Slot 7 of the first page is the contact line; adding 7 skips the "Email: " label itself, and
  // the address runs to the next space (to the end of the line if there is none).
  const std::string& line = pdf::sample_pages()[0].slots[7];
  const std::size_t start = line.find("Email: ") + 7;
  return line.substr(start, line.find(' ', start) - start);
}

class ScanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample_pdf answer's "ok" is the path of the written file. A fatal failure here skips the
    // test body.
    InvokeRun made = invoke({R"({"cmd":"sample_pdf"})"});
    ASSERT_EQ(made.status, 0) << made.output;
    sample = answer(made, 1)["ok"].get<std::string>();
  }

  // Runs the requests and answers their answer lines in order.
  std::vector<json::Value> run(const std::vector<std::string>& requests) {
    InvokeRun r = invoke(requests);
    EXPECT_EQ(r.status, 0) << r.output;
    last_output = r.output;
    std::vector<json::Value> answers;
    // Answers are fetched by their 1-based position, which matches the request's position in the
    // list.
    for (std::size_t i = 1; i <= requests.size(); ++i) answers.push_back(answer(r, static_cast<long>(i)));
    return answers;
  }

  json::Value hits(const std::vector<std::string>& kinds, const std::vector<std::string>& terms = {}) {
    json::Value a = run({scan_request(sample, kinds, terms)})[0];
    EXPECT_TRUE(a.contains("ok")) << a.dump();
    // On an error answer this returns an empty array, so the caller's comparisons fail instead of
    // reading a missing key.
    return a.contains("ok") ? a["ok"] : json::Value::array();
  }

  AppSandbox sandbox;
  std::string sample;
  std::string last_output;
};

TEST_F(ScanCommandTest, SampleWithEveryKindAnswersTheCatalogueHitsInOrder) {
  const json::Value h = hits(kAllKinds);
  const std::vector<Seen> expected = {
      {0, "ssn", "123-45-6789"},      {0, "email", sample_email()},
      {0, "phone", "(555) 201-4477"}, {0, "card", "4111 1111 1111 1111"},
      {0, "account", "004471829911"}, {0, "ein", "12-3456789"},
      {0, "dob", "04/12/1987"},       {0, "date", "04/12/1987"},
      {0, "date", "03/02/2026"},      {0, "address", "1428 Elmwood Avenue, Suite 3"},
      {1, "ssn", "123-45-6789"},      {1, "date", "03/15/2026"},
  };
  ASSERT_EQ(seen(h), expected);

  // Parallel to expected, index by index. The values are compared exactly as floats, and every
  // rule-free term hit elsewhere has conf 1.0.
  const float confs[] = {0.95f, 0.99f, 0.85f, 0.9f, 0.8f, 0.6f, 0.9f, 0.4f, 0.4f, 0.75f, 0.95f, 0.4f};
  for (std::size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i]["conf"].get<float>(), confs[i]) << i;
    ASSERT_EQ(h[i]["rects"].size(), 1u) << i;
    const json::Value& r = h[i]["rects"][0];
    EXPECT_GT(r["x"].get<double>(), 0) << i;
    EXPECT_GT(r["y"].get<double>(), 0) << i;
    EXPECT_GT(r["w"].get<double>(), 0) << i;
    EXPECT_GT(r["h"].get<double>(), 0) << i;
    // Rectangles are fractions of the page, so each box must lie inside (0, 1) on both axes.
    EXPECT_LT(r["x"].get<double>() + r["w"].get<double>(), 1) << i;
    EXPECT_LT(r["y"].get<double>() + r["h"].get<double>(), 1) << i;
  }
  EXPECT_EQ(h[6]["rects"], h[7]["rects"]);  // dob and the first date: the same characters
  // The account hit covers the number only, not the label that starts at the 72 pt margin.
  EXPECT_GT(h[4]["rects"][0]["x"].get<double>(), 150.0 / 612);

  // The answer is compact, in key order, with the shortest float forms.
  EXPECT_THAT(last_output, HasSubstr(R"({"page":0,"kind":"ssn","text":"123-45-6789","rects":[{"x":)"));
  // Shows that "conf" is the last key of each hit and that 0.95f is printed as 0.95.
  EXPECT_THAT(last_output, HasSubstr(R"("conf":0.95},{"page":0,"kind":"email")"));
  EXPECT_THAT(last_output, HasSubstr(R"("conf":0.4}])"));
}

TEST_F(ScanCommandTest, FrontEndDefaultKindsAndTerms) {
  const json::Value defaults = hits(kFrontEndKinds);
  int first = 0, second = 0;
  // Any page other than 0 is counted as the second page.
  for (const json::Value& h : defaults) (h["page"] == 0 ? first : second)++;
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 1);

  // With no kinds, only terms are searched and every hit has kind "term"; the name appears twice
  // on page 0 and once on page 1.
  const std::vector<Seen> names = seen(hits({}, {"Casey R. Holloway"}));
  EXPECT_EQ(names,
            (std::vector<Seen>{
                {0, "term", "Casey R. Holloway"}, {0, "term", "Casey R. Holloway"}, {1, "term", "Casey R. Holloway"}}));
  // Surrounding spaces are trimmed from the term, so the hit text is "privileged".
  const json::Value note = hits({}, {"  privileged  "});
  ASSERT_EQ(seen(note), (std::vector<Seen>{{0, "term", "privileged"}}));
  EXPECT_EQ(note[0]["conf"], 1.0);
}

TEST_F(ScanCommandTest, RulesComeBeforeTermsOnEachPageAndRepeatsAreKept) {
  // The duplicate "ssn" kind still gives one rule hit per page, while "term" and the unknown
  // "nonesuch" kind add nothing and cause no error. The regex term finds the same digits again,
  // and the literal "ssn" term matches the "SSN" label only on page 1, after that page's rule hit.
  const std::vector<Seen> h = seen(hits({"ssn", "term", "ssn", "nonesuch"}, {"re:\\d{3}-\\d{2}-6789", "ssn"}));
  const std::vector<Seen> expected = {
      {0, "ssn", "123-45-6789"},  {0, "term", "123-45-6789"}, {1, "ssn", "123-45-6789"},
      {1, "term", "123-45-6789"}, {1, "term", "SSN"},
  };
  EXPECT_EQ(h, expected);
}

TEST_F(ScanCommandTest, AMatchOverTwoLinesGivesTwoRectangles) {
  // \s+ lets the pattern cross the line break, and "holloway" matches "Holloway", so the regex is
  // case-insensitive.
  const json::Value h = hits({}, {"re:holloway\\s+date of"});
  ASSERT_EQ(h.size(), 1u) << h.dump();
  EXPECT_EQ(h[0]["page"], 0);
  ASSERT_EQ(h[0]["rects"].size(), 2u);
  // The rectangles come in reading order, top line first.
  EXPECT_LT(h[0]["rects"][0]["y"].get<double>(), h[0]["rects"][1]["y"].get<double>());
  EXPECT_THAT(h[0]["text"].get<std::string>(), StartsWith("Holloway"));
}

TEST_F(ScanCommandTest, TermForms) {
  // An empty pattern after "re:", a blank term and an empty term all give no hits and no error.
  EXPECT_TRUE(hits({}, {"re:", " ", ""}).empty());
  // Only a lowercase "re:" prefix is read as a regex here; "Re:abc" is a literal term that does
  // not occur.
  EXPECT_TRUE(hits({}, {"Re:abc"}).empty());
  // "Re: Claim" is on the subject line; a literal "Re:" term finds it whatever the case.
  EXPECT_EQ(seen(hits({}, {"rE: claim"})), (std::vector<Seen>{{0, "term", "Re: Claim"}}));
  // Spaces are trimmed before the "re:" prefix is recognised; no four-digit groups occur, so there
  // is no hit.
  EXPECT_EQ(seen(hits({}, {"  re:\\d{4}-\\d{4}  "})), (std::vector<Seen>{}));
  // The phone number "(555) 201-4477" supplies the only three-then-four digit match.
  EXPECT_EQ(seen(hits({}, {"  re:\\d{3}-\\d{4}  "})), (std::vector<Seen>{{0, "term", "201-4477"}}));
}

TEST_F(ScanCommandTest, ErrorsComeInOrderTermsBeforeTheDocument) {
  // The first request has both a bad pattern and a path that does not exist, and the term error
  // wins. Only the first bad term, "re:(", is reported. A request with no kinds or terms still
  // tries to open the file. A missing "terms" key is an argument error. A scan of the sample with
  // nothing to look for answers an empty array.
  const std::vector<json::Value> a = run({
      scan_request("/nonexistent/file.pdf", kAllKinds, {"fine", "re:(", "re:)"}),
      scan_request("/nonexistent/file.pdf", kAllKinds, {}),
      scan_request("/nonexistent/file.pdf", {}, {}),
      R"({"cmd":"scan","args":{"path":"x.pdf","kinds":["ssn",3],"terms":[]}})",
      R"({"cmd":"scan","args":{"path":"x.pdf","kinds":[]}})",
      scan_request(sample, {}, {}),
  });
  EXPECT_THAT(a[0]["err"].get<std::string>(), StartsWith("Search pattern \"re:(\" is not valid: "));
  EXPECT_THAT(a[0]["err"].get<std::string>(), HasSubstr("missing closing parenthesis"));
  EXPECT_THAT(a[1]["err"].get<std::string>(), StartsWith("Could not open this PDF (IoError"));
  EXPECT_EQ(a[2]["err"], a[1]["err"]);
  EXPECT_THAT(a[3]["err"].get<std::string>(), StartsWith("invalid args `kinds` for command `scan`: "));
  EXPECT_THAT(a[3]["err"].get<std::string>(), HasSubstr("expected a string"));
  EXPECT_THAT(a[4]["err"].get<std::string>(), StartsWith("invalid args `terms` for command `scan`: "));
  EXPECT_EQ(a[5]["ok"], json::Value::array());
}

TEST_F(ScanCommandTest, RunawayTermEndsTheScanWithItsText) {
  // Nested quantifiers over a long run of word characters with no way to finish.
  const json::Value a = run({scan_request(sample, {}, {"re:(?:\\w+\\s?)+\\d{9}$"})})[0];
  // The whole scan answers an error naming the term instead of returning partial hits.
  EXPECT_THAT(a["err"].get<std::string>(),
              StartsWith("Search pattern \"re:(?:\\w+\\s?)+\\d{9}$\" needs too much work on page 1 ("));
}

TEST_F(ScanCommandTest, ConcurrentScansAnswerTheSame) {
  // Six identical requests sent in one run; every answer must equal the first.
  std::vector<std::string> requests(6, scan_request(sample, kAllKinds, {"Casey"}));
  const std::vector<json::Value> a = run(requests);
  for (const json::Value& v : a) EXPECT_TRUE(v["ok"] == a[0]["ok"]) << v.dump();
  // Twelve rule hits, "Casey" twice on the first page, in the e-mail address and on the second.
  EXPECT_EQ(a[0]["ok"].size(), 16u);
}

}  // namespace
}  // namespace qm::test
