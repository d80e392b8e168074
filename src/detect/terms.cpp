/*
 * Turns each search term, trimmed and skipped when blank, into a compiled Pattern. A term
 * beginning with "re:" passes its remainder through as a regular expression; any other is escaped
 * so that each character matches itself. The first term that fails to compile ends the list with
 * an error.
 */
#include "detect/terms.h"

#include "core/text.h"

namespace qm::detect {

std::string escape_literal(std::string_view text) {
  static constexpr std::string_view kSpecial = "#$&()*+-.?[\\]^{|}~";
  std::string out;
  // Each byte gains at most one backslash, so twice the input size never reallocates.
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

Result<std::vector<TermPattern>> compile_terms(const std::vector<std::string>& terms) {
  static constexpr std::string_view kRegexPrefix = "re:";
  std::vector<TermPattern> patterns;
  for (const std::string& raw : terms) {
    const std::string_view term = trim_unicode(raw);
    if (term.empty()) continue;
    const std::string source =
        term.starts_with(kRegexPrefix) ? std::string(term.substr(kRegexPrefix.size())) : escape_literal(term);
    Result<Pattern> pattern = Pattern::compile(source, true);
    if (!pattern.ok()) {
      return fail("Search pattern \"" + std::string(term) + "\" is not valid: " + pattern.error());
    }
    patterns.push_back(TermPattern{std::string(term), std::move(pattern).value()});
  }
  return patterns;
}

}  // namespace qm::detect
