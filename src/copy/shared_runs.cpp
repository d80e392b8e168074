#include "copy/shared_runs.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace qm::copy {

namespace {

static_assert(kShortestSharedRun == 3, "a stretch's key packs three characters");

// Characters compared, extensions included, before a comparison gives up.
constexpr std::size_t kWorkBudget = 20'000'000;
// Between runs: no character of a text takes this value, so no stretch crosses it.
constexpr char32_t kBetween = 0x1FFFFF;

std::uint64_t key_at(const std::u32string& text, std::size_t i) {
  auto c = [&](std::size_t k) { return static_cast<std::uint64_t>(text[i + k] & 0x1FFFFF); };
  return c(0) << 42 | c(1) << 21 | c(2);
}

// The runs joined, with where each stretch of three characters starts.
struct Index {
  std::u32string text;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> starts;

  explicit Index(const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
      text += run;
      text += kBetween;
    }
    for (std::size_t i = 0; i + kShortestSharedRun <= text.size(); ++i) {
      if (text[i] == kBetween || text[i + 1] == kBetween || text[i + 2] == kBetween) continue;
      starts[key_at(text, i)].push_back(static_cast<std::uint32_t>(i));
    }
  }

  const std::vector<std::uint32_t>* find(std::uint64_t key) const {
    auto it = starts.find(key);
    return it == starts.end() ? nullptr : &it->second;
  }
};

}  // namespace

struct SharedRunFinder::Impl {
  Impl(const std::vector<TextRun>& hidden, const std::vector<TextRun>& shown) : hidden_(hidden), shown_(shown) {}

  // Whether `run` shares with the hidden text a stretch that no shown run holds whole.
  bool shares(const TextRun& run) {
    const std::u32string& h = hidden_.text;
    for (std::size_t i = 0; i + kShortestSharedRun <= run.size(); ++i) {
      const std::vector<std::uint32_t>* at = hidden_.find(key_at(run, i));
      if (!at) continue;
      for (std::uint32_t j : *at) {
        if (!spend(1)) return true;
        // Each common stretch is taken once, from where the two texts start to agree.
        if (i > 0 && j > 0 && run[i - 1] == h[j - 1]) continue;
        std::size_t length = kShortestSharedRun;
        while (i + length < run.size() && j + length < h.size() && run[i + length] == h[j + length]) ++length;
        if (!spend(length)) return true;
        const TextRun stretch = run.substr(i, length);
        auto [known, fresh] = judged_.try_emplace(stretch, false);
        if (fresh) {
          const std::optional<bool> found = shown(stretch);
          if (!found) return true;
          known->second = *found;
        }
        if (!known->second) return true;
      }
    }
    return false;
  }

  bool spend(std::size_t amount) {
    work_ += amount;
    return work_ <= kWorkBudget;
  }

  // Whether a shown run holds `stretch` whole, looked for from its rarest three characters;
  // nothing when the budget runs out first.
  std::optional<bool> shown(const TextRun& stretch) {
    const std::vector<std::uint32_t>* rarest = nullptr;
    std::size_t offset = 0;
    for (std::size_t k = 0; k + kShortestSharedRun <= stretch.size(); ++k) {
      const std::vector<std::uint32_t>* at = shown_.find(key_at(stretch, k));
      if (!at) return false;
      if (!rarest || at->size() < rarest->size()) {
        rarest = at;
        offset = k;
      }
    }
    const std::u32string& s = shown_.text;
    for (std::uint32_t p : *rarest) {
      if (p < offset || p - offset + stretch.size() > s.size()) continue;
      if (!spend(stretch.size())) return std::nullopt;
      if (s.compare(p - offset, stretch.size(), stretch) == 0) return true;
    }
    return false;
  }

  Index hidden_;
  Index shown_;
  std::map<TextRun, bool> judged_;  // stretch -> a shown run holds it
  std::size_t work_ = 0;
};

SharedRunFinder::SharedRunFinder(const std::vector<TextRun>& hidden, const std::vector<TextRun>& shown)
    : impl_(std::make_unique<Impl>(hidden, shown)) {}

SharedRunFinder::~SharedRunFinder() = default;

bool SharedRunFinder::shares_unshown(const std::vector<TextRun>& outside) {
  impl_->work_ = 0;
  for (const TextRun& run : outside) {
    if (impl_->shares(run)) return true;
  }
  return false;
}

}  // namespace qm::copy
