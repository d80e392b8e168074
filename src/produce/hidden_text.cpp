/*
 * Flags the pages whose off-page text repeats words hidden by redactions elsewhere in the
 * document. A first pass loads each redacted page that has boxes and keeps every word with at
 * least one character whose centre falls inside a redaction box. If any were found, a second pass
 * loads each unredacted page and marks it when a word with a character outside the engine's page
 * bounding box holds a redacted word, or is held by one, and the held piece is at least three
 * characters long. page_chars feeds both passes, and picked_words splits the characters into words
 * under each pass's own test.
 */
#include "produce/hidden_text.h"

#include <optional>
#include <string>

#include "pdf/text_page.h"

namespace qm::produce {

namespace {

// Device pixels per point when turning page space into fractions of the displayed page.
constexpr double kDevicePerPoint = 20;
// How far past a box or the visible box a character's centre may stand, in fractions of the
// page and in points.
constexpr double kBoxSlack = 0.002;
constexpr double kVisibleSlack = 1;
// Shorter pieces of words match too much to tell anything.
constexpr std::size_t kShortestMatch = 3;

// All codes at or below the space, the no-break space and codes from 0xFFFE up end a word.
bool is_space(unsigned int code) { return code <= 0x20 || code == 0xA0 || code >= 0xFFFE; }

struct PageChar {
  unsigned int code = 0;
  double x = 0, y = 0;  // centre, page space
};

std::vector<PageChar> page_chars(const pdf::EnginePage& page) {
  std::vector<PageChar> out;
  std::optional<pdf::EngineTextPage> text = pdf::EngineTextPage::load(page);
  // A page whose text cannot be loaded gives no characters, so it adds no words and flags nothing.
  if (!text) return out;
  const int count = text->count_chars();
  for (int i = 0; i < count; ++i) {
    pdf::FS_RECTF box{};
    PageChar c;
    c.code = pdf::engine().FPDFText_GetUnicode(text->handle(), i);
    // Separators keep a zeroed box with centre (0,0), since picked_words only uses them to end a
    // word. A non-separator whose box cannot be read is dropped, which joins its neighbours into
    // one word.
    if (!is_space(c.code) && !pdf::engine().FPDFText_GetLooseCharBox(text->handle(), i, &box)) continue;
    c.x = (static_cast<double>(box.left) + box.right) / 2;
    c.y = (static_cast<double>(box.top) + box.bottom) / 2;
    out.push_back(c);
  }
  return out;
}

// The words (runs of characters between spaces) of which some character is picked.
template <typename Picked>
std::vector<std::u32string> picked_words(const std::vector<PageChar>& chars, Picked picked) {
  std::vector<std::u32string> words;
  std::u32string word;
  bool any = false;
  // close keeps a run only when one of its characters was picked, so empty runs between adjacent
  // separators are never kept.
  auto close = [&] {
    if (any && !word.empty()) words.push_back(word);
    word.clear();
    any = false;
  };
  for (const PageChar& c : chars) {
    if (is_space(c.code)) {
      close();
      continue;
    }
    word += static_cast<char32_t>(c.code);
    any = any || picked(c);
  }
  close();
  return words;
}

bool contains(const std::u32string& whole, const std::u32string& part) {
  return part.size() >= kShortestMatch && whole.find(part) != std::u32string::npos;
}

}  // namespace

std::vector<bool> carries_hidden_redacted_text(pdf::EngineDocument& source, const std::vector<PageRedactions>& pages) {
  std::vector<bool> out(pages.size(), false);
  std::vector<std::u32string> redacted;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].redacted || pages[i].boxes.empty()) continue;
    Result<pdf::EnginePage> page = pdf::load_page(source, static_cast<int>(i));
    if (!page.ok()) continue;
    // Example: a 612 x 792 point page becomes 12240 x 15840 device pixels, so rounding to whole
    // pixels moves a centre by at most 1/20 point.
    const int width = static_cast<int>(page->width() * kDevicePerPoint);
    const int height = static_cast<int>(page->height() * kDevicePerPoint);
    if (width <= 0 || height <= 0) continue;
    auto covered = [&](const PageChar& c) {
      int dx = 0, dy = 0;
      // A centre the engine cannot map counts as not covered.
      if (!pdf::engine().FPDF_PageToDevice(page->handle(), 0, 0, width, height, 0, c.x, c.y, &dx, &dy)) return false;
      const double fx = static_cast<double>(dx) / width, fy = static_cast<double>(dy) / height;
      for (const Rect& r : pages[i].boxes) {
        // Boxes are fractions of the page and may be overshot by 0.002, so with x = 0.1 and w =
        // 0.2, fractions from 0.098 to 0.302 count.
        if (fx >= r.x - kBoxSlack && fx <= r.x + r.w + kBoxSlack && fy >= r.y - kBoxSlack &&
            fy <= r.y + r.h + kBoxSlack) {
          return true;
        }
      }
      return false;
    };
    for (std::u32string& word : picked_words(page_chars(*page), covered)) redacted.push_back(std::move(word));
  }
  // With no covered word nothing can be repeated, so every entry stays false and no unredacted
  // page is loaded.
  if (redacted.empty()) return out;

  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].redacted) continue;
    Result<pdf::EnginePage> page = pdf::load_page(source, static_cast<int>(i));
    pdf::FS_RECTF visible{};
    // A page that fails to load, or whose bounding box the engine cannot give, stays false.
    if (!page.ok() || !pdf::engine().FPDF_GetPageBoundingBox(page->handle(), &visible)) continue;
    auto outside = [&](const PageChar& c) {
      // This test runs in page space with 1 point of slack: with a visible left edge at 0, a
      // centre at -0.5 is inside and one at -1.5 is outside.
      return c.x < visible.left - kVisibleSlack || c.x > visible.right + kVisibleSlack ||
             c.y < visible.bottom - kVisibleSlack || c.y > visible.top + kVisibleSlack;
    };
    for (const std::u32string& word : picked_words(page_chars(*page), outside)) {
      for (const std::u32string& hidden : redacted) {
        // Matching runs both ways: an off-page "Smithson" matches a redacted "Smith", and an
        // off-page "ith" matches it too, but "it" is too short to match.
        if (contains(word, hidden) || contains(hidden, word)) out[i] = true;
      }
    }
  }
  return out;
}

}  // namespace qm::produce
