#pragma once
// Runs one pattern over a text and collects what the scan would report for each match.

#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.h"

namespace qm::detect::test {

// The text of each match: group 1 when it took part, otherwise the whole match. Empty
// matches are kept.
inline std::vector<std::string> reported(const Pattern& pattern, std::string_view text) {
  Matcher matcher;
  std::vector<std::string> out;
  Result<void> done = matcher.each(pattern, text, [&](const Match& m) {
    if (m.group1_start) {
      out.emplace_back(text.substr(*m.group1_start, m.group1_end - *m.group1_start));
    } else {
      out.emplace_back(text.substr(m.start, m.end - m.start));
    }
  });
  if (!done.ok()) out.push_back("<error: " + done.error() + ">");
  return out;
}

}  // namespace qm::detect::test
