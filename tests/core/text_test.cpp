#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// True when every byte of the text belongs to a well-formed UTF-8 sequence.
bool well_formed(const std::string& text) { return lossy_utf8(text) == text; }

TEST(LossyUtf8, KeepsWellFormedTextByteForByte) {
  const std::string cases[] = {
      "",
      "plain ASCII",
      "caf\xC3\xA9",                    // two bytes
      "\xE2\x82\xAC 20",                // three bytes
      "\xF0\x9F\x93\x84.pdf",           // four bytes
      "\xEF\xBF\xBF \xF4\x8F\xBF\xBF",  // the last scalar values of a plane and of the code space
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : cases) EXPECT_EQ(lossy_utf8(text), text);
}

TEST(LossyUtf8, ReplacesEachBrokenSequenceAndKeepsWhatFollows) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xFF"
       "b",
       "a" + kReplacement + "b"},  // a byte that never starts a sequence
      {"\x80"
       "x",
       kReplacement + "x"},  // a lone continuation byte
      {"\xE2\x82"
       "A",
       kReplacement + "A"},                         // cut short before another character
      {"end\xF0\x9F\x93", "end" + kReplacement},    // cut short at the end
      {"\xC3\xA9\xC3", "\xC3\xA9" + kReplacement},  // a good character, then a cut one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(lossy_utf8(c.in), c.out);
  }
}

TEST(LossyUtf8, RefusesOverlongSurrogateAndOutOfRangeForms) {
  // Each of these decodes to a value by arithmetic alone, so a decoder that only counts
  // continuation bytes would let them through.
  const std::string cases[] = {
      "\xC0\xAF",  // overlong "/"
      "\xC1\xBF",
      "\xE0\x80\xAF",      // overlong in three bytes
      "\xF0\x80\x80\xAF",  // overlong in four bytes
      "\xED\xA0\x80",      // a UTF-16 surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    const std::string out = lossy_utf8("<" + bad + ">");
    EXPECT_TRUE(well_formed(out));
    EXPECT_TRUE(out.starts_with("<" + kReplacement)) << out;
    EXPECT_TRUE(out.ends_with(kReplacement + ">")) << out;
    EXPECT_EQ(out.find(bad), std::string::npos);
  }
}

TEST(TrimUnicode, TrimsEveryKindOfWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {" \t\n\r\v\f", ""},
      {"  Privileged  ", "Privileged"},
      {"\xC2\xA0"
       "No\xC2\xA0"
       "Space\xE3\x80\x80",
       "No\xC2\xA0"
       "Space"},                           // no-break and ideographic
      {"\xE2\x80\xA8x\xE2\x80\xAF", "x"},  // line separator, narrow no-break
      {"\xC2\x85"
       "a b\xE1\x9A\x80",
       "a b"},  // next line, ogham space
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // zero-width space is no white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim_unicode(c.in), c.out);
  }
}

TEST(TrimUnicode, StopsAtBrokenBytesInsteadOfReadingPastThem) {
  // A continuation byte before trailing space must not be taken as part of the space.
  EXPECT_EQ(trim_unicode(" \x80 "), "\x80");
  EXPECT_EQ(trim_unicode("\xE2\x80"), "\xE2\x80");
  EXPECT_EQ(trim_unicode("\xA0"), "\xA0");  // the second byte of a no-break space, alone
}

TEST(AppendUtf8, WritesTheShortestFormAtEachLengthBoundary) {
  struct Case {
    char32_t c;
    std::string out;
  } cases[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_utf8(out, c.c);
    EXPECT_EQ(out, c.out) << static_cast<unsigned>(c.c);
  }
}

TEST(DebugQuote, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(debug_quote(std::string("a\"b\\c\n\r\t\0\x01\x1f\x7f", 12)),
            "\"a\\\"b\\\\c\\n\\r\\t\\0\\u{1}\\u{1f}\\u{7f}\"");
  EXPECT_EQ(debug_quote("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

}  // namespace
}  // namespace qm
