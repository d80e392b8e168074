#include "produce/bates.h"

#include <algorithm>

namespace qm::produce {

std::string bates_label(std::uint64_t number, const Bates& bates) {
  std::string digits = std::to_string(number);
  std::uint64_t width = std::min(bates.digits, kMaxBatesDigits);
  std::string label = bates.prefix;
  if (width > digits.size()) label.append(static_cast<std::size_t>(width) - digits.size(), '0');
  label += digits;
  label += bates.suffix;
  return label;
}

namespace {

// The byte length of the UTF-8 character starting at `text[0]`, kept within the text.
std::size_t first_char_length(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(n, text.size());
}

}  // namespace

std::string mirrored_position(std::string_view position) {
  std::string mirrored(position.substr(0, first_char_length(position)));
  // The last character is 'l' exactly when the last byte is: no other UTF-8 character ends in
  // an ASCII byte.
  mirrored += (!position.empty() && position.back() == 'l') ? "r" : "l";
  return mirrored;
}

}  // namespace qm::produce
