#include "produce/stamp_encoding.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qm::produce {

namespace {

// The engine's table, code by code. Codes below 0x20 stand for nothing but U+0000; the codes
// Windows leaves unused stand for the bullet, and no-break space and soft hyphen are read as
// space and hyphen, so U+00A0 and U+00AD have no code of their own.
constexpr std::array<std::uint16_t, 128> kHighHalf = {
    0x20AC, 0x2022, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x2022, 0x017D, 0x2022, 0x2022, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x2022, 0x017E, 0x0178, 0x0020, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x002D, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

constexpr char kNoCode = static_cast<char>(0xFF);

constexpr long long kNineDigitLimit = 167772160;  // 10 x 2^24

char code_of(char16_t unit) {
  if (unit >= 0x20 && unit <= 0x7E) return static_cast<char>(unit);
  if (unit == 0x2022) return 0x7F;  // the first of the bullet's codes
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == unit) return static_cast<char>(0x80 + i);
  }
  return kNoCode;
}

}  // namespace

std::string win_ansi_codes(std::u16string_view units) {
  std::string codes;
  codes.reserve(units.size());
  for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    const char16_t unit = units[i];
    // The engine reads a surrogate pair as the one character it stands for, outside the encoding.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      ++i;
      codes.push_back(kNoCode);
      continue;
    }
    codes.push_back(code_of(unit));
  }
  return codes;
}

std::string engine_number_text(float value) {
  if (value == 0.0f || !std::isfinite(value)) return "0";
  std::string out;
  double v = value;
  if (v < 0) {
    out += '-';
    v = -v;
  }
  int binary_exponent = 0;
  (void)std::frexp(v, &binary_exponent);
  int shift = static_cast<int>(std::floor(0.3010299956639812 * binary_exponent)) - 8;
  long long scaled = std::llround(v * std::pow(10.0, -shift));
  // Nine digits only while they stay within ten times the float's whole-number range.
  if (scaled > kNineDigitLimit) {
    ++shift;
    scaled = std::llround(v * std::pow(10.0, -shift));
  }
  const std::string digits = std::to_string(scaled);
  const int before_point = static_cast<int>(digits.size()) + shift;
  if (shift >= 0) return out + digits + std::string(static_cast<std::size_t>(shift), '0');
  std::string fraction;
  if (before_point > 0) {
    out += digits.substr(0, static_cast<std::size_t>(before_point));
    fraction = digits.substr(static_cast<std::size_t>(before_point));
  } else {
    fraction = std::string(static_cast<std::size_t>(-before_point), '0') + digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += '.' + fraction;
  return out;
}

}  // namespace qm::produce
