#pragma once
// The user's search terms turned into case-insensitive patterns.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "detect/pattern.h"

namespace qm::detect {

struct TermPattern {
  std::string term;  // the trimmed term as the user typed it, "re:" included
  Pattern pattern;
};

// A backslash before each of # $ & ( ) * + - . ? [ \ ] ^ { | } ~ so that the text matches
// itself; nothing else changes.
std::string escape_literal(std::string_view text);

// One pattern per term that is not blank after trimming, in term order. A term starting
// with "re:" is a regular expression (the rest of it); any other matches literally. The
// first term that does not compile answers "Search pattern "{term}" is not valid: {fault}".
Result<std::vector<TermPattern>> compile_terms(const std::vector<std::string>& terms);

}  // namespace qm::detect
