#include "produce/engine_text.h"

#include <gtest/gtest.h>

namespace qm::produce {
namespace {

TEST(EngineText, IsUtf16WithSurrogatePairsAndOneReplacementPerStrayByte) {
  struct Case {
    std::string utf8;
    std::u16string units;
  } cases[] = {
      {"", u""},
      {"Bates 0001", u"Bates 0001"},
      {"\xC3\xA9", u"\u00E9"},                              // two bytes
      {"\xE2\x82\xAC", u"\u20AC"},                          // three bytes
      {"\xEF\xBF\xBF", u"\uFFFF"},                          // the last three-byte value
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                // a pair of surrogates
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                // the last scalar value
      {"a\377b", u"a\uFFFDb"},                              // a stray byte
      {"\xE2\x82", u"\uFFFD\uFFFD"},                        // cut short, byte by byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                        // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},              // a surrogate
      {"\364\220\200\200x", u"\uFFFD\uFFFD\uFFFD\uFFFDx"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    const std::u16string units = engine_text(c.utf8);
    EXPECT_EQ(units, c.units) << c.utf8;
    EXPECT_EQ(units.c_str()[units.size()], u'\0');
  }
}

}  // namespace
}  // namespace qm::produce
