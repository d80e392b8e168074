#include <gtest/gtest.h>

#include "pdf/page_words.h"
#include "pdf/span_rects.h"

namespace qm::test {
namespace {

// A page text built character by character: each entry is the character's UTF-8 and its box.
pdf::PageText page_text(const std::vector<std::pair<std::string, std::optional<Rect>>>& chars) {
  pdf::PageText t;
  for (const auto& [text, rect] : chars) {
    t.chars.push_back(pdf::CharBox{t.text.size(), rect});
    t.text += text;
  }
  return t;
}

Rect box(float x, float y = 0.1f, float w = 0.01f, float h = 0.02f) { return Rect{x, y, w, h}; }

std::vector<std::string> texts(const std::vector<pdf::Word>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.t);
  return out;
}

TEST(PageWords, WhiteSpaceSetSplitsWords) {
  struct Case {
    const char* separator;
    bool splits;
  } cases[] = {
      {" ", true},
      {"\n", true},
      {"\t", true},
      {"\xC2\xA0", true},       // U+00A0 no-break space
      {"\xE3\x80\x80", true},   // U+3000 ideographic space
      {"\xE2\x80\xAF", true},   // U+202F narrow no-break space
      {"\xE2\x80\x8B", false},  // U+200B zero-width space is not white space
      {"-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    const pdf::PageText t = page_text({{"a", box(0.1f)}, {c.separator, std::nullopt}, {"b", box(0.2f)}});
    const auto words = texts(pdf::words_of(t));
    if (c.splits) {
      EXPECT_EQ(words, (std::vector<std::string>{"a", "b"}));
    } else {
      EXPECT_EQ(words, (std::vector<std::string>{std::string("a") + c.separator + "b"}));
    }
  }
}

TEST(PageWords, WordsWithoutBoxesAreLeftOutAndPartlyBoxedWordsKeepTheirText) {
  const pdf::PageText t = page_text({{"x", std::nullopt},
                                     {"y", std::nullopt},
                                     {" ", std::nullopt},
                                     {"\xC3\xA9", box(0.3f)},
                                     {"t", std::nullopt},
                                     {"\xE4\xB8\xAD", box(0.5f)}});
  const auto words = pdf::words_of(t);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].t, "\xC3\xA9t\xE4\xB8\xAD");
  EXPECT_FLOAT_EQ(words[0].r.x, 0.3f);
  EXPECT_FLOAT_EQ(words[0].r.w, 0.51f - 0.3f);
}

TEST(PageWords, UnionCoversBothLinesAndIsNotClamped) {
  // A word broken over two lines without reported white space; its second part sits partly
  // outside the displayed page.
  const pdf::PageText t = page_text(
      {{"a", box(0.8f, 0.1f)}, {"b", box(0.9f, 0.1f)}, {"c", box(-0.05f, 0.2f)}, {"d", box(0.99f, 0.2f, 0.03f)}});
  const auto words = pdf::words_of(t);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].t, "abcd");
  EXPECT_FLOAT_EQ(words[0].r.x, -0.05f);
  EXPECT_FLOAT_EQ(words[0].r.y, 0.1f);
  EXPECT_FLOAT_EQ(words[0].r.x + words[0].r.w, 1.02f);
  EXPECT_FLOAT_EQ(words[0].r.y + words[0].r.h, 0.22f);
}

TEST(PageWords, EmptyTextHasNoWordsAndSerializesCompactly) {
  EXPECT_TRUE(pdf::words_of(pdf::PageText{}).empty());
  EXPECT_EQ(pdf::serialize_words({}), "[]");
  EXPECT_EQ(pdf::serialize_words({pdf::Word{"a\"b", Rect{0.5f, 0.25f, 0.125f, 1}}}),
            R"([{"t":"a\"b","r":{"x":0.5,"y":0.25,"w":0.125,"h":1.0}}])");
}

TEST(SpanLineRects, MergesWhileOnTheSameLineAndStartsAgainOnReturn) {
  const pdf::PageText t = page_text({{"a", box(0.1f, 0.1f)},
                                     {"b", box(0.2f, 0.105f)},  // same line, slightly lower
                                     {" ", std::nullopt},
                                     {"c", box(0.1f, 0.3f)},    // next line
                                     {"d", box(0.3f, 0.1f)}});  // back to the first line
  const auto lines = pdf::span_line_rects(t, 0, t.text.size());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0].x, 0.1f);
  EXPECT_FLOAT_EQ(lines[0].y, 0.1f);
  EXPECT_FLOAT_EQ(lines[0].x + lines[0].w, 0.21f);
  EXPECT_FLOAT_EQ(lines[0].y + lines[0].h, 0.125f);
  EXPECT_FLOAT_EQ(lines[1].y, 0.3f);
  EXPECT_FLOAT_EQ(lines[2].x, 0.3f);
  // A span selects characters by their start offset.
  EXPECT_EQ(pdf::span_line_rects(t, 1, 2).size(), 1u);
  EXPECT_TRUE(pdf::span_line_rects(t, 2, 3).empty());
}

}  // namespace
}  // namespace qm::test
