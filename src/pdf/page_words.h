#pragma once
// The words of a page with their rectangles, for clicking words into redactions.

#include <cstdint>
#include <string>
#include <vector>

#include "core/rect.h"
#include "core/result.h"
#include "pdf/page_text.h"

namespace qm::json {
class Writer;
}

namespace qm::pdf {

struct Word {
  std::string t;  // the exact run of the page's text
  Rect r;         // the union of its characters' boxes

  // {"t":..,"r":{..}}
  void write(json::Writer& json) const;
};

// Maximal runs of characters outside the Unicode White_Space set, each with the union of its
// boxed characters; a word without any boxed character is left out.
std::vector<Word> words_of(const PageText& text);

// A compact JSON array of words.
std::string serialize_words(const std::vector<Word>& words);

// The words of page `page` of the PDF at `path`, or the open, page or text error text.
Result<std::vector<Word>> page_words_body(const std::string& path, std::uint16_t page);

}  // namespace qm::pdf
