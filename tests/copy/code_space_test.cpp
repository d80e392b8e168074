// Strings cut into codes by a CMap's code space, and the spaces that cannot be cut alike by
// every reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "copy/code_space.h"

namespace qm::copy {
namespace {

using namespace std::string_literals;

// Only the ranges found are added; the readable flag and base that read_cmap_space also reports
// are not consulted here.
CodeSpace space_of(const std::string& cmap) {
  CodeSpace space;
  for (const CodeSpace::Range& r : read_cmap_space(cmap).ranges) space.add(r);
  return space;
}

// Codes are compared only when split reports the whole string cut. With sjis, 81 40 falls in
// <8140> <9FFC> and becomes 0x8140. A lone trailing 0x81 is dropped while whole stays true. 0xFE
// begins no range, so that case reports false.
TEST(CodeSpace, CutsStringsByTheRangesOfTheirFirstBytes) {
  struct SplitCase {
    std::string name, ranges, bytes;
    bool whole;
    std::vector<std::uint32_t> codes;
  };
  const std::string sjis = "<00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC>";
  const SplitCase cases[] = {
      {"OneByte", "<00> <FF>", "AB", true, {0x41, 0x42}},
      {"TwoBytesDropATrailingByte", "<0000> <FFFF>", "\x00\x41\x00"s, true, {0x41}},
      {"MixedLengths", sjis, "A\x81\x40\xE0\x41Z", true, {0x41, 0x8140, 0xE041, 0x5A}},
      {"EndsInsideACode", sjis, "A\x81", true, {0x41}},
      {"FourBytes", "<0000> <D7FF> <D800DC00> <DBFFDFFF>", "\x00\x41\xD8\x00\xDC\x01"s, true, {0x41, 0xD800DC01}},
      // Every byte of a code is held to its range, not the first only.
      {"SecondByteOutsideItsRange", sjis, "\x81\x20", false, {}},
      {"FirstByteBeginsNoCode", sjis, "\x90\x40\xFE", false, {0x9040}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeSpace space = space_of("begincodespacerange " + c.ranges + " endcodespacerange");
    ASSERT_TRUE(space.unambiguous());
    std::vector<std::uint32_t> codes;
    EXPECT_EQ(space.split(c.bytes, codes), c.whole);
    if (c.whole) {
      EXPECT_EQ(codes, c.codes);
    }
  }
}

// Ranges are compared by value across lengths: <41>-<7F> sits inside <0000>-<3FFF> numerically, so
// it is ambiguous. The same holds for low above high, low and high of different lengths, codes
// over four bytes, and a map with no code space.
TEST(CodeSpace, SpacesReadersMayCutOtherwiseAreAmbiguous) {
  struct SpaceCase {
    std::string name, cmap;
    bool unambiguous;
  };
  const SpaceCase cases[] = {
      {"Disjoint", "begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange", true},
      {"OneCodeBeginsAnother", "begincodespacerange <00> <FF> <8140> <9FFC> endcodespacerange", false},
      {"SameValueInTwoLengths", "begincodespacerange <41> <7F> <0000> <3FFF> endcodespacerange", false},
      {"LowAboveHigh", "begincodespacerange <80> <00> endcodespacerange", false},
      {"LowAndHighOfTwoLengths", "begincodespacerange <00> <FFFF> endcodespacerange", false},
      {"FiveBytes", "begincodespacerange <0000000000> <FFFFFFFFFF> endcodespacerange", false},
      {"None", "1 beginbfchar <41> <0041> endbfchar", false},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(space_of(c.cmap).unambiguous(), c.unambiguous);
  }
  // A range that cannot be read, or two maps used, make the whole map unread.
  EXPECT_FALSE(read_cmap_space("begincodespacerange <00> (FF) endcodespacerange").readable);
  // Two usecmap names make the map unreadable. A single one is kept as the base, name and slash
  // included.
  EXPECT_FALSE(read_cmap_space("/A usecmap /B usecmap").readable);
  EXPECT_EQ(read_cmap_space("/UniJIS-UCS2-H usecmap").base, "/UniJIS-UCS2-H");
}

}  // namespace
}  // namespace qm::copy
