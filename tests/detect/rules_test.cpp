/*
 * Tests the built-in detection catalogue: its order, validators and confidences, that concurrent
 * first calls share one instance, and what each rule's pattern reports on sample texts. Patterns
 * run through reported, so validators are not applied here, and a rule with a group 1 reports only
 * that group.
 */
#include "detect/rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "match_helpers.h"

namespace qm::detect {
namespace {

using test::reported;
using V = std::vector<std::string>;

// Linear lookup that returns the first rule of that kind. An unknown kind throws, so a mistyped
// case fails instead of quietly matching nothing.
const DetectionRule& rule(std::string_view kind) {
  for (const DetectionRule& r : detection_rules()) {
    if (r.kind == kind) return r;
  }
  throw std::logic_error("no rule " + std::string(kind));
}

TEST(DetectionRules, CatalogueOrderValidatorsAndConfidences) {
  const auto& rules = detection_rules();
  ASSERT_EQ(rules.size(), 9u);
  const struct {
    const char* kind;
    Validator validator;
    float confidence;
  } expected[] = {{"ssn", valid_ssn, 0.95f},   {"email", accept_any, 0.99f},   {"phone", accept_any, 0.85f},
                  {"card", valid_card, 0.90f}, {"account", accept_any, 0.80f}, {"ein", accept_any, 0.60f},
                  {"dob", accept_any, 0.90f},  {"date", accept_any, 0.40f},    {"address", accept_any, 0.75f}};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].kind, expected[i].kind);
    // Validators are compared as function pointers, so each rule must use exactly the function
    // listed for it.
    EXPECT_EQ(rules[i].validator, expected[i].validator) << rules[i].kind;
    EXPECT_EQ(rules[i].confidence, expected[i].confidence) << rules[i].kind;
    // Only account and dob capture group 1, which lets them report the value without its label.
    EXPECT_EQ(rules[i].pattern.has_group1(), rules[i].kind == "account" || rules[i].kind == "dob") << rules[i].kind;
  }
}

TEST(DetectionRules, BuiltOnceForConcurrentFirstUse) {
  // Run first in this program's order: the catalogue may already exist when filtered.
  std::vector<const std::vector<DetectionRule>*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // All eight threads must get the same address, which shows that racing first calls build the
    // catalogue once.
    threads.emplace_back([&seen, i] { seen[i] = &detection_rules(); });
  }
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(seen[0]->size(), 9u);
}

// One rule kind, a sample text and every text its pattern should report, in order.
struct PatternCase {
  const char* kind;
  const char* text;
  V found;
};

class RulePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(RulePattern, FindsExactlyTheseTexts) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(reported(rule(c.kind).pattern, c.text), c.found) << c.kind << " on " << c.text;
}

// The cases mark the rules' edges. Numbers need a word boundary on both sides and spaces or
// hyphens between groups, not underscores. A one-letter top-level domain is not an email.
// Unseparated ten-digit numbers and overlong groups are not phones. The account label has no
// boundary after it, so accountant gives ant 12345. Dates refuse a first field of 13, a second of
// 32 and the year 2126, but allow mixed separators. Lowercase address words and an all-capital
// suffix give no match.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, RulePattern,
    ::testing::Values(PatternCase{"ssn", "SSN 123-45-6789 and 123 45 6789", V{"123-45-6789", "123 45 6789"}},
                      PatternCase{"ssn", "123-45-67890 x1123-45-6789 123_45_6789", V{}},
                      // Unicode digits match \d (the validator rejects them later).
                      PatternCase{"ssn", "\xD9\xA1\xD9\xA2\xD9\xA3-45-6789", V{"\xD9\xA1\xD9\xA2\xD9\xA3-45-6789"}},
                      // A letter outside ASCII is a word character: no boundary before the digits.
                      PatternCase{"ssn",
                                  "\xC3\xA9"
                                  "123-45-6789",
                                  V{}},
                      PatternCase{"email", "Email: Casey.Holloway@Example.COM, x@y.z", V{"Casey.Holloway@Example.COM"}},
                      // Two-letter top-level domains, also after a country's second level.
                      PatternCase{"email", "a@firm.co.uk; x@y.io", V{"a@firm.co.uk", "x@y.io"}},
                      PatternCase{"phone", "(555) 201-4477; 555-201-4477; +1 555.201.4477",
                                  V{"(555) 201-4477", "555-201-4477", "+1 555.201.4477"}},
                      // Unicode white space separates phone groups.
                      PatternCase{"phone",
                                  "555\xC2\xA0"
                                  "201\xC2\xA0"
                                  "4477",
                                  V{"555\xC2\xA0"
                                    "201\xC2\xA0"
                                    "4477"}},
                      PatternCase{"phone", "5552014477 201-44770", V{}},
                      PatternCase{"card", "Card on file: 4111 1111 1111 1111", V{"4111 1111 1111 1111"}},
                      PatternCase{"card", "4111-1111-1111-1111", V{"4111-1111-1111-1111"}},
                      // Twenty grouped digits: the match stops at the boundary after the fourth group.
                      PatternCase{"card", "4111 1111 1111 1111 1111", V{"4111 1111 1111 1111"}},
                      PatternCase{"card", "123456789012", V{}},
                      PatternCase{"account", "Bank account No: 004471829911", V{"004471829911"}},
                      PatternCase{"account", "ACCOUNT # ab-1234", V{"ab-1234"}},
                      PatternCase{"account", "accountant 12345", V{"ant 12345"}},
                      PatternCase{"account", "Routing number: 021000021", V{"021000021"}},
                      PatternCase{"ein", "The employer's EIN is 12-3456789.", V{"12-3456789"}},
                      PatternCase{"ein", "123-456789 12-34567890", V{}},
                      PatternCase{"dob", "Date of birth: 04/12/1987", V{"04/12/1987"}},
                      PatternCase{"dob", "born March 3, 1990", V{"March 3, 1990"}},
                      PatternCase{"dob", "DOB 4.12.87; D.O.B.: 04-12-1987", V{"4.12.87", "04-12-1987"}},
                      PatternCase{"date", "3/2/2026 03-02-2026 03/02-2026", V{"3/2/2026", "03-02-2026", "03/02-2026"}},
                      PatternCase{"date", "13/02/2026 03/32/2026 03/02/2126", V{}},
                      PatternCase{"address", "Home address: 1428 Elmwood Avenue, Suite 3",
                                  V{"1428 Elmwood Avenue, Suite 3"}},
                      PatternCase{"address", "77 North Oak St. Apt 4B", V{"77 North Oak St. Apt 4B"}},
                      PatternCase{"address", "1428 elmwood avenue, suite 3; 1428 Elmwood AVENUE", V{}}));

}  // namespace
}  // namespace qm::detect
