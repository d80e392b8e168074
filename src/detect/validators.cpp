#include "detect/validators.h"

namespace qm::detect {

std::vector<std::uint8_t> match_digits(std::string_view text) {
  // Bytes 0x30..0x39 are ASCII digits wherever they stand: UTF-8 never uses them inside a
  // multi-byte sequence, so no decoding is needed to tell them apart.
  std::vector<std::uint8_t> digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(static_cast<std::uint8_t>(c - '0'));
  }
  return digits;
}

Verdict accept_any(std::string_view, float confidence) { return {true, confidence}; }

Verdict valid_ssn(std::string_view text, float confidence) {
  const std::vector<std::uint8_t> d = match_digits(text);
  if (d.size() < 5) return {false, confidence};
  const int area = 100 * d[0] + 10 * d[1] + d[2];
  if (area == 0 || area == 666 || area > 899) return {false, confidence};
  if (d[3] == 0 && d[4] == 0) return {false, confidence};
  if (d.size() == 9 && d[5] == 0 && d[6] == 0 && d[7] == 0 && d[8] == 0) return {false, confidence};
  return {true, confidence};
}

Verdict valid_card(std::string_view text, float confidence) {
  const std::vector<std::uint8_t> d = match_digits(text);
  if (d.size() < 13 || d.size() > 19) return {false, confidence};
  int sum = 0;
  bool doubled = false;
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    int v = *it;
    if (doubled) {
      v *= 2;
      if (v > 9) v -= 9;
    }
    sum += v;
    doubled = !doubled;
  }
  return {sum % 10 == 0, confidence};
}

}  // namespace qm::detect
