/*
 * Splits a page's extracted text into words at Unicode white space and writes them as a JSON
 * array. Each word gets the union of the rectangles that span_line_rects returns for its byte
 * range. page_words_body chains opening the file, loading the page, extracting the text and
 * splitting it.
 */
#include "pdf/page_words.h"

#include "core/json_write.h"
#include "core/text.h"
#include "pdf/engine_document.h"
#include "pdf/page_text_extraction.h"
#include "pdf/span_rects.h"

namespace qm::pdf {

namespace {

// The code point of the character starting at `offset`; PageText holds valid UTF-8. 0 past
// the end.
char32_t code_point_at(const std::string& text, std::size_t offset) {
  char32_t c = 0;
  if (offset < text.size()) decode_utf8(text, offset, c);
  return c;
}

}  // namespace

void Word::write(json::Writer& json) const {
  json.begin_object().key("t").string(t).key("r");
  r.write(json);
  json.end_object();
}

std::vector<Word> words_of(const PageText& text) {
  std::vector<Word> words;
  const std::size_t n = text.chars.size();
  // The byte end of character i is the next character's offset, or the text's end for the last
  // character.
  const auto end_of = [&](std::size_t i) -> std::uint64_t {
    return i + 1 < n ? text.chars[i + 1].offset : text.text.size();
  };
  std::size_t i = 0;
  while (i < n) {
    if (is_unicode_white_space(code_point_at(text.text, text.chars[i].offset))) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i + 1 < n && !is_unicode_white_space(code_point_at(text.text, text.chars[i + 1].offset))) ++i;
    const std::uint64_t start = text.chars[first].offset;
    const std::uint64_t end = end_of(i);
    // Example: for "ab c" with offsets 0, 1, 2, 3, the first word stops at i = 1 with end 2 and
    // text "ab"; i then moves on to the space.
    ++i;

    const std::vector<Rect> lines = span_line_rects(text, start, end);
    // A word whose characters have no boxes yields no rectangles and is skipped.
    if (lines.empty()) continue;
    Rect r = lines.front();
    for (std::size_t k = 1; k < lines.size(); ++k) r = union_rect(r, lines[k]);
    words.push_back(Word{text.text.substr(start, end - start), r});
  }
  return words;
}

std::string serialize_words(const std::vector<Word>& words) {
  std::string out;
  json::Writer json(out);
  json.begin_array();
  for (const Word& word : words) word.write(json);
  json.end_array();
  return out;
}

Result<std::vector<Word>> page_words_body(const std::string& path, std::uint16_t page) {
  QM_TRY(document, open_document(path));
  QM_TRY(loaded, load_page(document, page));
  QM_TRY(text, page_text_and_boxes(loaded));
  return words_of(text);
}

}  // namespace qm::pdf
