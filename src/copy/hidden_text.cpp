#include "copy/hidden_text.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "copy/shared_runs.h"
#include "core/text.h"
#include "pdf/page_text_extraction.h"

namespace qm::copy {

namespace {

// How far past a box, or past the displayed page, a character's centre may stand, in
// fractions of the page.
constexpr double kSlack = 0.002;

// The characters of a page in the engine's text order, which follows the content stream.
std::vector<std::size_t> text_order(const pdf::PageText& page) {
  std::vector<std::size_t> order(page.chars.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  return order;
}

// The characters that have a box as they stand on the page: line after line from the top,
// each line from the left. Text written in an order of its own (pairs of a number on one
// half of a spread, each followed in the stream by a word of the other half) reads here as
// the lines show it.
std::vector<std::size_t> place_order(const pdf::PageText& page) {
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < page.chars.size(); ++i) {
    if (page.chars[i].rect) placed.push_back(i);
  }
  auto middle_y = [&](std::size_t i) { return page.chars[i].rect->y + page.chars[i].rect->h / 2.0; };
  auto middle_x = [&](std::size_t i) { return page.chars[i].rect->x + page.chars[i].rect->w / 2.0; };
  std::stable_sort(placed.begin(), placed.end(),
                   [&](std::size_t a, std::size_t b) { return middle_y(a) < middle_y(b); });
  // A character whose middle lies within the height of the line so far belongs to it.
  std::vector<std::size_t> order;
  order.reserve(placed.size());
  for (std::size_t from = 0; from < placed.size();) {
    double top = page.chars[placed[from]].rect->y;
    double bottom = top + page.chars[placed[from]].rect->h;
    std::size_t to = from + 1;
    for (; to < placed.size() && middle_y(placed[to]) <= bottom; ++to) {
      const Rect& r = *page.chars[placed[to]].rect;
      top = std::min(top, static_cast<double>(r.y));
      bottom = std::max(bottom, static_cast<double>(r.y) + r.h);
    }
    const std::size_t line = order.size();
    order.insert(order.end(), placed.begin() + static_cast<std::ptrdiff_t>(from),
                 placed.begin() + static_cast<std::ptrdiff_t>(to));
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(line), order.end(),
                     [&](std::size_t a, std::size_t b) { return middle_x(a) < middle_x(b); });
    from = to;
  }
  return order;
}

// The page's text cut into runs, in `order`, of characters `picked` by the centre of their
// box (under a box, or outside the visible box) and of the others: a character of the other
// kind ends a run, white space does not.
template <typename Picked>
void runs_of(const pdf::PageText& page, const std::vector<std::size_t>& order, Picked picked, std::vector<TextRun>* in,
             std::vector<TextRun>* out) {
  TextRun run_in, run_out;
  auto close = [](TextRun& run, std::vector<TextRun>* into) {
    if (into && !run.empty()) into->push_back(run);
    run.clear();
  };
  for (std::size_t i : order) {
    const std::size_t from = page.chars[i].offset;
    const std::size_t to = i + 1 < page.chars.size() ? page.chars[i + 1].offset : page.text.size();
    const std::string_view character = std::string_view(page.text).substr(from, to - from);
    char32_t c = 0;
    if (character.empty() || decode_utf8(character, 0, c) == 0 || is_unicode_white_space(c) || c == 0) continue;
    const auto& r = page.chars[i].rect;
    // A character the engine gives no box breaks both kinds of run.
    const bool known = r.has_value();
    const bool is_picked = known && picked(r->x + r->w / 2.0, r->y + r->h / 2.0);
    if (is_picked) {
      close(run_out, out);
      for (std::size_t k = 0; k < character.size();) {
        const std::size_t n = decode_utf8(character, k, c);
        if (n == 0) break;
        run_in += c;
        k += n;
      }
    } else {
      close(run_in, in);
      if (known) {
        for (std::size_t k = 0; k < character.size();) {
          const std::size_t n = decode_utf8(character, k, c);
          if (n == 0) break;
          run_out += c;
          k += n;
        }
      } else {
        close(run_out, out);
      }
    }
  }
  close(run_in, in);
  close(run_out, out);
}

// The runs of both orders: what is hidden or carried in either counts.
template <typename Picked>
void runs_of(const pdf::PageText& page, Picked picked, std::vector<TextRun>* in, std::vector<TextRun>* out) {
  runs_of(page, text_order(page), picked, in, out);
  runs_of(page, place_order(page), picked, in, out);
}

std::optional<pdf::PageText> text_of(pdf::EngineDocument& source, std::size_t index) {
  Result<pdf::EnginePage> page = pdf::load_page(source, static_cast<int>(index));
  if (!page.ok()) return std::nullopt;
  Result<pdf::PageText> text = pdf::page_text_and_boxes(*page);
  if (!text.ok()) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::vector<bool> carries_hidden_redacted_text(pdf::EngineDocument& source, const std::vector<PageRedactions>& pages) {
  std::vector<PageRuns> runs(pages.size());
  bool any_box = false;
  for (const PageRedactions& p : pages) any_box = any_box || (p.redacted && !p.boxes.empty());
  if (!any_box) return std::vector<bool>(pages.size(), false);
  // Boxes are fractions of the displayed page, which is the page's visible box.
  auto outside = [](double x, double y) { return x < -kSlack || x > 1 + kSlack || y < -kSlack || y > 1 + kSlack; };
  // The redacted pages first: when their boxes cover no text, the others need not be read.
  bool anything_hidden = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].redacted || pages[i].boxes.empty()) continue;
    const std::optional<pdf::PageText> text = text_of(source, i);
    runs[i].read = text.has_value();
    if (text) {
      auto covered = [&](double x, double y) {
        for (const Rect& r : pages[i].boxes) {
          if (x >= r.x - kSlack && x <= r.x + r.w + kSlack && y >= r.y - kSlack && y <= r.y + r.h + kSlack) return true;
        }
        return false;
      };
      runs_of(*text, covered, &runs[i].picked, nullptr);
    }
    anything_hidden = anything_hidden || !text || !runs[i].picked.empty();
  }
  if (!anything_hidden) return std::vector<bool>(pages.size(), false);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].redacted) continue;
    const std::optional<pdf::PageText> text = text_of(source, i);
    runs[i].read = text.has_value();
    if (text) runs_of(*text, outside, &runs[i].picked, &runs[i].other);
  }
  return carries_hidden_runs(pages, runs);
}

std::vector<bool> carries_hidden_runs(const std::vector<PageRedactions>& pages, const std::vector<PageRuns>& runs) {
  std::vector<bool> out(pages.size(), false);
  std::vector<TextRun> hidden, shown;
  bool redacted_unread = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].redacted && pages[i].boxes.empty()) continue;
    if (!runs[i].read) {
      redacted_unread = redacted_unread || pages[i].redacted;
      continue;
    }
    std::vector<TextRun>& into = pages[i].redacted ? hidden : shown;
    const std::vector<TextRun>& from = pages[i].redacted ? runs[i].picked : runs[i].other;
    into.insert(into.end(), from.begin(), from.end());
  }
  if (hidden.empty() && !redacted_unread) return out;
  SharedRunFinder finder(hidden, shown);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].redacted) continue;
    if (!runs[i].read) {
      out[i] = true;
    } else if (!runs[i].picked.empty()) {
      out[i] = redacted_unread || finder.shares_unshown(runs[i].picked);
    }
  }
  return out;
}

}  // namespace qm::copy
