/*
 * Runs detection over one page's extracted text. `select_rules` picks catalogue entries by kind,
 * and `scan_page` sends each selected rule, then each search term, through the shared `Matcher`.
 * Every kept match becomes a `Hit` carrying the line boxes for its byte range. Rule matches must
 * pass their validator, which also sets their confidence; term hits always get 1. The first search
 * that fails ends the page with a message naming the rule or term and the 1-based page, and hits
 * already appended stay.
 */
#include "detect/page_scan.h"

#include <algorithm>

#include "pdf/span_rects.h"

namespace qm::detect {

std::vector<const DetectionRule*> select_rules(const std::vector<DetectionRule>& catalogue,
                                               const std::vector<std::string>& kinds) {
  std::vector<const DetectionRule*> selected;
  for (const DetectionRule& rule : catalogue) {
    // The loop runs over the catalogue, so a kind listed twice in `kinds` still selects its rule
    // once.
    if (std::find(kinds.begin(), kinds.end(), rule.kind) != kinds.end()) selected.push_back(&rule);
  }
  return selected;
}

Result<void> scan_page(const pdf::PageText& page, std::uint16_t page_index,
                       const std::vector<const DetectionRule*>& rules, const std::vector<TermPattern>& terms,
                       Matcher& matcher, std::vector<Hit>& hits) {
  const std::string_view text = page.text;
  // Pages are counted from 1 in messages; the sum is taken as unsigned, so index 65535 shows as
  // 65536 rather than wrapping.
  const std::string shown_page = std::to_string(static_cast<unsigned>(page_index) + 1);

  for (const DetectionRule* rule : rules) {
    Result<void> searched = matcher.each(rule->pattern, text, [&](const Match& m) {
      // A rule with a group 1 reports only that group, such as the value after an account label;
      // when the group took no part, the whole match is used.
      const std::size_t start = m.group1_start ? *m.group1_start : m.start;
      const std::size_t end = m.group1_start ? m.group1_end : m.end;
      const std::string_view span = text.substr(start, end - start);
      // The validator sees only the reported span and the rule's base confidence, and its verdict
      // decides both acceptance and the hit's confidence.
      const Verdict verdict = rule->validator(span, rule->confidence);
      if (!verdict.accepted) return;
      std::vector<Rect> rects = pdf::span_line_rects(page, start, end);
      // A span with no boxes gives nothing to mark on the page, so it is dropped.
      if (rects.empty()) return;
      hits.push_back(Hit{page_index, std::string(rule->kind), std::string(span), std::move(rects), verdict.confidence});
    });
    // A rule that cannot finish a page must not pass as having found nothing there.
    if (!searched.ok()) {
      return fail("The " + std::string(rule->kind) + " detection could not finish page " + shown_page + " (" +
                  searched.error() + ").");
    }
  }

  for (const TermPattern& term : terms) {
    Result<void> searched = matcher.each(term.pattern, text, [&](const Match& m) {
      // Empty term matches are skipped; the matcher still moves past them.
      if (m.start == m.end) return;
      std::vector<Rect> rects = pdf::span_line_rects(page, m.start, m.end);
      if (rects.empty()) return;
      hits.push_back(
          Hit{page_index, "term", std::string(text.substr(m.start, m.end - m.start)), std::move(rects), 1.0f});
    });
    if (!searched.ok()) {
      // The term's own text is quoted as typed.
      return fail("Search pattern \"" + term.term + "\" needs too much work on page " + shown_page + " (" +
                  searched.error() + "). Simplify the pattern and scan again.");
    }
  }
  return {};
}

}  // namespace qm::detect
