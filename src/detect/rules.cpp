/*
 * Holds the rule catalogue as source text and turns it into compiled `DetectionRule` values.
 * `build_detection_rules` compiles each pattern and panics on any failure, and `detection_rules`
 * keeps one built copy in a function-local static. A compile-time check ties `kRuleSources` to
 * `kRuleKinds`, so the two lists cannot drift in count or order.
 */
#include "detect/rules.h"

#include "core/panic.h"

namespace qm::detect {

namespace {

// A rule before compilation; its views point at string literals, so the table can be constexpr.
struct RuleSource {
  std::string_view kind;
  std::string_view pattern;
  Validator validator;
  float confidence;
};

// For "account" and "dob" group 1 holds the value after the label; it is what is reported.
constexpr RuleSource kRuleSources[] = {
    {"ssn", R"(\b\d{3}[- ]\d{2}[- ]\d{4}\b)", valid_ssn, 0.95f},
    {"email", R"((?i)\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)", accept_any, 0.99f},
    {"phone", R"((?:\+?1[\s.-]?)?(?:\(\d{3}\)|\b\d{3})[\s.-]?\d{3}[\s.-]\d{4}\b)", accept_any, 0.85f},
    {"card", R"(\b(?:\d[ -]?){12,18}\d\b)", valid_card, 0.90f},
    {"account",
     R"((?i)\b(?:acct|account|routing|iban)\.?\s*(?:no\.?|number|#)?\s*[:#]?\s*([A-Z0-9][A-Z0-9 -]{3,30}\d))",
     accept_any, 0.80f},
    {"ein", R"(\b\d{2}-\d{7}\b)", accept_any, 0.60f},
    {"dob",
     R"((?i)\b(?:dob|d\.o\.b\.|date of birth|born)\s*[:\-]?\s*([0-9]{1,2}[/.-][0-9]{1,2}[/.-][0-9]{2,4}|[a-z]+ \d{1,2},? \d{4}))",
     accept_any, 0.90f},
    {"date", R"(\b(?:0?[1-9]|1[0-2])[/-](?:0?[1-9]|[12]\d|3[01])[/-](?:19|20)\d{2}\b)", accept_any, 0.40f},
    {"address",
     R"(\b\d{1,6}\s+(?:[A-Z][A-Za-z]+\.?\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Court|Ct|Way|Place|Pl|Terrace|Circle|Highway|Hwy)\b\.?(?:,?\s+(?:Apt|Suite|Ste|Unit|#)\.?\s*\w+)?)",
     accept_any, 0.75f},
};

// Evaluated at compile time: any mismatch in count or in order fails the static_assert and stops
// the build.
constexpr bool kinds_in_catalogue_order() {
  if (std::size(kRuleSources) != std::size(kRuleKinds)) return false;
  for (std::size_t i = 0; i < std::size(kRuleKinds); ++i) {
    if (kRuleSources[i].kind != kRuleKinds[i]) return false;
  }
  return true;
}
static_assert(kinds_in_catalogue_order());

}  // namespace

std::vector<DetectionRule> build_detection_rules() {
  std::vector<DetectionRule> rules;
  rules.reserve(std::size(kRuleSources));
  for (const RuleSource& source : kRuleSources) {
    // Compiled case-sensitively; the patterns that need case folding turn it on themselves with
    // (?i).
    Result<Pattern> pattern = Pattern::compile(source.pattern, false);
    if (!pattern.ok()) {
      throw Panic("detection rule " + std::string(source.kind) + " does not compile: " + pattern.error());
    }
    // `kind` stays a view because it points at a string literal that lives for the whole program.
    rules.push_back(DetectionRule{source.kind, std::move(pattern).value(), source.validator, source.confidence});
  }
  return rules;
}

const std::vector<DetectionRule>& detection_rules() {
  // C++ initializes this static once, with concurrent first callers waiting; if building throws,
  // the next call tries again.
  static const std::vector<DetectionRule> rules = build_detection_rules();
  return rules;
}

}  // namespace qm::detect
