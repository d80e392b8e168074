/*
 * Pins Bates label formatting and the mirrored legend position. bates_label zero-pads the number
 * to the set digit count, keeps every digit of a longer number and adds prefix and suffix; padding
 * stops at 65535 characters. The mirrored_position cases also cover empty and non-ASCII positions,
 * where the two-byte é stays whole.
 */
#include "produce/bates.h"

#include <gtest/gtest.h>

namespace qm::produce {
namespace {

Bates settings(std::string prefix, std::uint64_t digits, std::string suffix = "") {
  Bates b;
  b.prefix = std::move(prefix);
  b.digits = digits;
  b.suffix = std::move(suffix);
  return b;
}

TEST(BatesLabel, PadsButNeverCuts) {
  EXPECT_EQ(bates_label(1, settings("ABC", 6)), "ABC000001");
  EXPECT_EQ(bates_label(1234567, settings("", 3)), "1234567");
  EXPECT_EQ(bates_label(7, settings("P-", 0, "-C")), "P-7-C");
  EXPECT_EQ(bates_label(0, settings("", 1)), "0");
  // The 20-digit uint64 maximum gets five zeros to reach 25.
  EXPECT_EQ(bates_label(18446744073709551615ull, settings("", 25)), "0000018446744073709551615");
}

TEST(BatesLabel, HugeDigitsAreLimited) {
  EXPECT_EQ(bates_label(5, settings("", 65535)).size(), 65535u);
  EXPECT_EQ(bates_label(5, settings("", 1ull << 62)).size(), 65535u);
}

TEST(MirroredPosition, PutsTheLegendOnTheOtherSide) {
  struct Case {
    const char* position;
    const char* mirrored;
  } cases[] = {{"tl", "tr"},
               {"tr", "tl"},
               {"tc", "tl"},
               {"bl", "br"},
               {"br", "bl"},
               {"bc", "bl"},
               {"", "l"},
               {"l", "lr"},
               {"\xC3\xA9l", "\xC3\xA9r"},
               {"\xC3\xA9", "\xC3\xA9l"}};
  for (const Case& c : cases) EXPECT_EQ(mirrored_position(c.position), c.mirrored) << c.position;
}

}  // namespace
}  // namespace qm::produce
