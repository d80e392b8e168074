/*
 * Runs two percent decoders on the same inputs. The lenient one decodes each valid %XX, with hex
 * digits in either case, and copies a malformed escape through as written. The strict one returns
 * nothing if any escape is malformed.
 */
#include "shell/percent_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using qm::shell::percent_decode;
using qm::shell::percent_decode_strict;

TEST(PercentDecode, DecodesEscapesAndKeepsOrRefusesMalformedOnes) {
  struct Case {
    std::string in;
    std::string lenient;
    std::optional<std::string> strict;
  };
  // In "%%41" the first % lacks two hex digits after it, so the lenient decoder keeps it and still
  // decodes %41 to A.
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a%20b", "a b", "a b"},
      {"%2f%2F", "//", "//"},
      {"%41", "A", "A"},
      {"x%00y", std::string("x\0y", 3), std::string("x\0y", 3)},
      {"%", "%", std::nullopt},
      {"%4", "%4", std::nullopt},
      {"ab%4", "ab%4", std::nullopt},
      {"%zz1", "%zz1", std::nullopt},
      {"100%", "100%", std::nullopt},
      {"%%41", "%A", std::nullopt},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.in), c.lenient) << c.in;
    EXPECT_EQ(percent_decode_strict(c.in), c.strict) << c.in;
  }
}
