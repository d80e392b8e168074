#include "copy/hidden_text.h"

#include <string>
#include <string_view>

#include "pdf/page_text_extraction.h"

namespace qm::copy {

namespace {

// How far past a box, or past the displayed page, a character's centre may stand, in
// fractions of the page.
constexpr double kSlack = 0.002;
// Shorter pieces of words match too much to tell anything.
constexpr std::size_t kShortestMatch = 3;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The words (runs of characters between white space) of the page's text of which some
// character, by the centre of its box, is picked.
template <typename Picked>
std::vector<std::string> picked_words(const pdf::PageText& page, Picked picked) {
  std::vector<std::string> words;
  std::string word;
  bool any = false;
  auto close = [&] {
    if (any && !word.empty()) words.push_back(word);
    word.clear();
    any = false;
  };
  for (std::size_t i = 0; i < page.chars.size(); ++i) {
    const std::size_t from = page.chars[i].offset;
    const std::size_t to = i + 1 < page.chars.size() ? page.chars[i + 1].offset : page.text.size();
    const std::string_view character = std::string_view(page.text).substr(from, to - from);
    if (character.empty() || is_space(character.front()) || character == "\u00A0") {
      close();
      continue;
    }
    word += character;
    if (const auto& r = page.chars[i].rect) any = any || picked(r->x + r->w / 2.0, r->y + r->h / 2.0);
  }
  close();
  return words;
}

bool contains(const std::string& whole, const std::string& part) {
  return part.size() >= kShortestMatch && whole.find(part) != std::string::npos;
}

}  // namespace

std::vector<bool> carries_hidden_redacted_text(pdf::EngineDocument& source, const std::vector<PageRedactions>& pages) {
  std::vector<bool> out(pages.size(), false);
  std::vector<std::string> redacted;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].redacted || pages[i].boxes.empty()) continue;
    Result<pdf::EnginePage> page = pdf::load_page(source, static_cast<int>(i));
    if (!page.ok()) continue;
    Result<pdf::PageText> text = pdf::page_text_and_boxes(*page);
    if (!text.ok()) continue;
    auto covered = [&](double x, double y) {
      for (const Rect& r : pages[i].boxes) {
        if (x >= r.x - kSlack && x <= r.x + r.w + kSlack && y >= r.y - kSlack && y <= r.y + r.h + kSlack) return true;
      }
      return false;
    };
    for (std::string& word : picked_words(*text, covered)) redacted.push_back(std::move(word));
  }
  if (redacted.empty()) return out;

  // Boxes are fractions of the displayed page, which is the page's visible box.
  auto outside = [](double x, double y) { return x < -kSlack || x > 1 + kSlack || y < -kSlack || y > 1 + kSlack; };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].redacted) continue;
    Result<pdf::EnginePage> page = pdf::load_page(source, static_cast<int>(i));
    if (!page.ok()) continue;
    Result<pdf::PageText> text = pdf::page_text_and_boxes(*page);
    if (!text.ok()) continue;
    for (const std::string& word : picked_words(*text, outside)) {
      for (const std::string& hidden : redacted) {
        if (contains(word, hidden) || contains(hidden, word)) out[i] = true;
      }
    }
  }
  return out;
}

}  // namespace qm::copy
