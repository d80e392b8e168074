/*
 * Holds a font's code space ranges and cuts the strings a font shows into numeric codes. add keeps
 * two views derived from the ranges: every_code_, a fast path for a single range covering all
 * codes of one length, and lengths_, a mask of the code lengths each first byte may begin. split
 * relies on those views, and it assumes a space that unambiguous has accepted. read_cmap_space
 * uses the CMap tokenizer to collect the raw ranges and any usecmap base from embedded CMap text.
 */
#include "copy/code_space.h"

#include <algorithm>

#include "copy/cmap_tokens.h"

namespace qm::copy {

namespace {

// More code space ranges than any CMap needs: such a map is not read.
constexpr std::size_t kMostRanges = 256;
// Four bytes fit bits 0 to 3 of a lengths_ entry and fit a code value in a uint32_t.
constexpr std::size_t kLongestCode = 4;

// Reads the bytes big-endian: 01 02 gives 0x0102 = 258. No bytes give 0.
std::uint32_t value_of(std::string_view bytes) {
  std::uint32_t v = 0;
  for (unsigned char b : bytes) v = v << 8 | b;
  return v;
}

unsigned char at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

// fixed(2) adds <0000> <FFFF>, which add recognises, setting every_code_ to 2.
CodeSpace CodeSpace::fixed(int bytes) {
  CodeSpace space;
  space.add({std::string(static_cast<std::size_t>(bytes), '\0'), std::string(static_cast<std::size_t>(bytes), '\xFF')});
  return space;
}

void CodeSpace::add(const Range& range) {
  ranges_.push_back(range);
  // Cleared on every add, so a second range ends the fast path even when the first range
  // qualified.
  every_code_ = 0;
  if (ranges_.size() == 1 && range.low.size() == range.high.size() && range.low.size() <= kLongestCode &&
      range.low.find_first_not_of('\0') == std::string::npos &&
      range.high.find_first_not_of('\xFF') == std::string::npos) {
    every_code_ = static_cast<int>(range.low.size());
  }
  const std::size_t n = range.low.size();
  // A range of bad shape is still kept in ranges_, where unambiguous rejects it, but it marks no
  // lengths.
  if (n == 0 || n > kLongestCode || range.high.size() != n) return;
  // Only the first byte is marked: range <8140> <9FFC> sets bit 1 (length 2) for the bytes 0x81 to
  // 0x9F.
  for (unsigned b = at(range.low, 0); b <= at(range.high, 0); ++b)
    lengths_[b] |= static_cast<std::uint8_t>(1u << (n - 1));
}

bool CodeSpace::unambiguous() const {
  if (ranges_.empty() || ranges_.size() > kMostRanges) return false;
  for (const Range& r : ranges_) {
    if (r.low.empty() || r.low.size() > kLongestCode || r.high.size() != r.low.size()) return false;
    for (std::size_t i = 0; i < r.low.size(); ++i) {
      if (at(r.low, i) > at(r.high, i)) return false;
    }
  }
  for (const Range& a : ranges_) {
    for (const Range& b : ranges_) {
      // Only pairs with a shorter than b are compared; ranges of the same length are never checked
      // against each other.
      if (a.low.size() >= b.low.size()) continue;
      // Some code of `a` begins a code of `b`.
      bool prefix = true;
      for (std::size_t i = 0; i < a.low.size() && prefix; ++i) {
        // Every byte position of a overlaps that of b, so some code of a begins some code of b.
        // For example, <00> <80> against <8000> <FFFF> overlap at 0x80.
        prefix = std::max(at(a.low, i), at(b.low, i)) <= std::min(at(a.high, i), at(b.high, i));
      }
      if (prefix) return false;
      // The values overlap across lengths: <20> <7E> (0x20 to 0x7E) against <0000> <00FF> (0 to
      // 0xFF) pass the prefix test, since 0x20 > 0x00, but they share values, so the space is
      // rejected.
      if (value_of(a.low) <= value_of(b.high) && value_of(b.low) <= value_of(a.high)) return false;
    }
  }
  return true;
}

bool CodeSpace::matches(const Range& range, std::string_view bytes) const {
  if (range.low.size() != bytes.size() || range.high.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < at(range.low, i) || b > at(range.high, i)) return false;
  }
  return true;
}

bool CodeSpace::split(std::string_view bytes, std::vector<std::uint32_t>& codes) const {
  // In the fast path, trailing bytes too few for a whole code are dropped: 3 bytes with codes of
  // length 2 give one code. This path always returns true.
  if (every_code_ > 0) {
    // The common case, a simple font or Identity: every code of one length.
    const std::size_t n = static_cast<std::size_t>(every_code_);
    for (std::size_t p = 0; p + n <= bytes.size(); p += n) codes.push_back(value_of(bytes.substr(p, n)));
    return true;
  }
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::uint8_t lengths = lengths_[static_cast<unsigned char>(bytes[p])];
    std::size_t found = 0;
    bool cut_short = false;
    // The shortest length is tried first, and the search stops at the first range that matches.
    for (std::size_t n = 1; n <= kLongestCode && found == 0; ++n) {
      if (!(lengths & (1u << (n - 1)))) continue;
      for (const Range& r : ranges_) {
        if (r.low.size() != n) continue;
        // For a range longer than the bytes left, the bytes left are compared against that range
        // cut to the same length. A match means the string ends inside a possible code.
        if (p + n > bytes.size()) {
          // The string ends inside what may be a code of this range.
          cut_short = cut_short || matches(Range{r.low.substr(0, bytes.size() - p), r.high.substr(0, bytes.size() - p)},
                                           bytes.substr(p));
        } else if (matches(r, bytes.substr(p, n))) {
          found = n;
          break;
        }
      }
    }
    // If no code is found, the result is true only when the string ended inside a possible code;
    // the codes already appended stay in `codes` either way.
    if (found == 0) return cut_short;
    codes.push_back(value_of(bytes.substr(p, found)));
    p += found;
  }
  return true;
}

std::string CodeSpace::written() const {
  std::string out;
  // For example, the range 00 to FF is written as "<00> <FF>\n".
  for (const Range& r : ranges_) out += cmap_hex(r.low) + " " + cmap_hex(r.high) + "\n";
  return out;
}

// Scans the whole token list. Each pair of hex strings inside
// begincodespacerange/endcodespacerange becomes one range. A missing end word just ends the list.
CMapSpace read_cmap_space(std::string_view cmap) {
  CMapSpace out;
  const std::vector<CMapToken> t = cmap_tokens(cmap);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is_cmap_word(t, i, "begincodespacerange")) {
      for (++i; i < t.size() && !is_cmap_word(t, i, "endcodespacerange"); i += 2) {
        // A non-hex token, an odd trailing token or a range past kMostRanges stops the read at
        // once, keeping the ranges read so far.
        if (i + 1 >= t.size() || t[i].kind != CMapToken::Hex || t[i + 1].kind != CMapToken::Hex ||
            out.ranges.size() >= kMostRanges) {
          out.readable = false;
          return out;
        }
        out.ranges.push_back({t[i].text, t[i + 1].text});
      }
    } else if (is_cmap_word(t, i, "usecmap") && i > 0 && t[i - 1].kind == CMapToken::Name) {
      // A map that uses two others is not one readers agree on.
      if (!out.base.empty() && out.base != t[i - 1].text) out.readable = false;
      out.base = t[i - 1].text;
    }
  }
  return out;
}

}  // namespace qm::copy
