#include "detect/validators.h"

#include <gtest/gtest.h>

namespace qm::detect {
namespace {

struct Case {
  const char* text;
  bool accepted;
};

TEST(ValidSsn, AreasGroupsAndSerials) {
  const Case cases[] = {
      {"123-45-6789", true},
      {"123 45 6789", true},
      {"899-12-3456", true},
      {"000-12-3456", false},
      {"666-12-3456", false},
      {"900-12-3456", false},
      {"999-12-3456", false},
      {"123-00-4567", false},
      {"123-45-0000", false},
      {"001-01-0001", true},
      // Arabic-Indic digits (U+0660..U+0669) are matched by \d but not counted here.
      {"123-45-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9", true},  // five digits: serial not tested
      {"123-45-\xD9\xA0\xD9\xA0\xD9\xA0\xD9\xA0", true},  // a zero serial in another script
      {"123-4\xD9\xA5-6789", true},                       // eight digits: area 123, group 46
      {"123-4\xD9\xA5-0000", true},                       // eight digits: serial not tested
      {"12\xD9\xA3-45-6789", true},                       // eight digits: area 124, group 56
      {"\xD9\xA1\xD9\xA2\xD9\xA3-4\xD9\xA5-\xD9\xA6"
       "789",
       false},                                                           // four digits
      {"\xD9\xA1\xD9\xA2\xD9\xA3-4\xD9\xA5-6789", true},                 // five digits: area 467, group 89
      {"123-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9", false},  // three digits
      {"123-00-\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9", false},                // group 00 among five digits
      {"666-\xD9\xA4\xD9\xA5-6789", false},                              // area 666 among seven digits
      {"123-45-\xD9\xA6\xD9\xA7\xD9\xA8"
       "0",
       true},  // six digits: serial not tested
  };
  for (const Case& c : cases) {
    const Verdict v = valid_ssn(c.text, 0.95f);
    EXPECT_EQ(v.accepted, c.accepted) << c.text;
    EXPECT_EQ(v.confidence, 0.95f) << c.text;
  }
}

TEST(ValidCard, LuhnAndLength) {
  const Case cases[] = {
      {"4111 1111 1111 1111", true},
      {"4111-1111-1111-1111", true},
      {"4111111111111111", true},
      {"4111 1111 1111 1112", false},
      {"378282246310005", true},  // 15 digits
      {"4222222222222", true},    // 13 digits
      {"6011000990139424", true},
      {"000000000000", false},                // 12 digits, Luhn sum 0
      {"00000000000000000000", false},        // 20 digits, Luhn sum 0
      {"0000000000000", true},                // 13 digits, Luhn sum 0
      {"4111 1111 1111 111\xD9\xA1", false},  // the last digit is not ASCII: 15 digits, bad sum
  };
  for (const Case& c : cases) {
    const Verdict v = valid_card(c.text, 0.9f);
    EXPECT_EQ(v.accepted, c.accepted) << c.text;
    EXPECT_EQ(v.confidence, 0.9f) << c.text;
  }
}

TEST(AcceptAny, AcceptsEverythingWithItsConfidence) {
  EXPECT_TRUE(accept_any("", 0.4f).accepted);
  EXPECT_EQ(accept_any("anything", 0.4f).confidence, 0.4f);
}

TEST(MatchDigits, SkipsEverythingButAsciiDigits) {
  EXPECT_EQ(match_digits("a1b\xD9\xA2"
                         "3"),
            (std::vector<std::uint8_t>{1, 3}));
  EXPECT_EQ(match_digits("\xEF\xBC\x95 9-0"), (std::vector<std::uint8_t>{9, 0}));  // fullwidth five
  EXPECT_TRUE(match_digits("").empty());
}

}  // namespace
}  // namespace qm::detect
