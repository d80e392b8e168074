#pragma once
// The validators that confirm or reject a rule's textual match. Each gives back the
// confidence it was handed; they only decide acceptance.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm::detect {

struct Verdict {
  bool accepted = false;
  float confidence = 0;
};

using Validator = Verdict (*)(std::string_view text, float confidence);

// The values of the ASCII digits "0".."9" in text order; every other character, digits of
// other scripts included, is skipped.
std::vector<std::uint8_t> match_digits(std::string_view text);

Verdict accept_any(std::string_view text, float confidence);

// Area 000, 666 and 900-999, group 00 and (with exactly nine digits) serial 0000 are never
// issued; matches with fewer than five ASCII digits are not social security numbers.
Verdict valid_ssn(std::string_view text, float confidence);

// 13 to 19 ASCII digits passing the Luhn check.
Verdict valid_card(std::string_view text, float confidence);

}  // namespace qm::detect
