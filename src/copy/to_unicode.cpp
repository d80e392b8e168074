/*
 * Rewrites a /ToUnicode CMap so that it maps only the codes in a given set. The map's tokens are
 * walked once: code-space ranges are kept as written, bfchar, bfrange and listed-range entries go
 * through a Pruner that keeps only wanted codes, and a usecmap name is remembered. A new map is
 * then written with a fixed UCS header, that usecmap, the code spaces (the map's own, else those
 * of `space`), and the kept entries in the order met, in blocks of one kind.
 */
#include "copy/to_unicode.h"

#include "copy/cmap_tokens.h"

#include <utility>
#include <vector>

namespace qm::copy {

namespace {

// Entries per begin…end block, as a map's readers expect at most.
constexpr std::size_t kBlock = 100;

// Only hex tokens of one to four bytes read as codes, big-endian: <0102> gives 0x0102. Any other
// token fails, and its entry is dropped.
bool code_of(const CMapToken& t, std::uint32_t& code) {
  if (t.kind != CMapToken::Hex || t.text.empty() || t.text.size() > 4) return false;
  code = 0;
  for (unsigned char b : t.text) code = code << 8 | b;
  return true;
}

// A code in at least `bytes` bytes.
std::string code_text(std::uint32_t code, std::size_t bytes) {
  while (bytes < 4 && (code >> (8 * bytes)) != 0) ++bytes;
  std::string raw;
  // Bytes are written most significant first, widened past `bytes` until the code fits: code 0x1A3
  // asked in one byte comes out as <01A3>.
  for (std::size_t i = bytes; i > 0; --i) raw += static_cast<char>((code >> (8 * (i - 1))) & 0xFF);
  return cmap_hex(raw);
}

// The destination of the code `step` places after a range's first: its last UTF-16 unit
// counts on (its last byte for a destination of one byte).
std::string stepped(std::string dst, std::uint32_t step) {
  // Only the last 16-bit unit takes the step: <00410042> stepped by 2 gives <00410044>, and
  // earlier units never change.
  if (dst.size() >= 2) {
    const std::size_t at = dst.size() - 2;
    const std::uint32_t unit =
        (static_cast<unsigned char>(dst[at]) << 8 | static_cast<unsigned char>(dst[at + 1])) + step;
    dst[at] = static_cast<char>((unit >> 8) & 0xFF);
    dst[at + 1] = static_cast<char>(unit & 0xFF);
  } else if (dst.size() == 1) {
    dst[0] = static_cast<char>((static_cast<unsigned char>(dst[0]) + step) & 0xFF);
  }
  return dst;
}

// `range` decides whether `line` goes into a bfrange or a bfchar block when the map is written.
struct Entry {
  bool range = false;
  std::string line;
};

// Holds a reference to the caller's code set, which must outlive it; `entries` grows in the order
// entries are met.
class Pruner {
 public:
  Pruner(const std::set<std::uint32_t>& codes) : codes_(codes) {}

  void character(const CMapToken& src, const CMapToken& dst) {
    std::uint32_t code;
    // Codes outside the set are dropped, as are destinations that are neither hex nor a name.
    if (!code_of(src, code) || !codes_.count(code)) return;
    if (dst.kind == CMapToken::Hex) {
      add(false, cmap_hex(src.text) + " " + cmap_hex(dst.text));
    } else if (dst.kind == CMapToken::Name) {
      add(false, cmap_hex(src.text) + " " + dst.text);
    }
  }

  void range(const CMapToken& low, const CMapToken& high, const CMapToken& dst) {
    std::uint32_t lo, hi;
    if (!code_of(low, lo) || !code_of(high, hi) || hi < lo) return;
    const std::size_t width = low.text.size();
    std::uint32_t first = 0, last = 0;
    std::string first_dst;
    bool open = false;
    auto close = [&] {
      if (open) add(true, code_text(first, width) + " " + code_text(last, width) + " " + cmap_hex(first_dst));
      open = false;
    };
    // Only wanted codes inside [lo, hi] are visited, so the work follows the codes kept, not the
    // range's width.
    for (auto it = codes_.lower_bound(lo); it != codes_.end() && *it <= hi; ++it) {
      const std::uint32_t code = *it;
      const std::string value = stepped(dst.text, code - lo);
      if (dst.text.size() < 2) {
        add(false, code_text(code, width) + " " + cmap_hex(value));
        continue;
      }
      // A run goes on while codes follow each other and the destination's last byte does
      // not wrap, which readers count on differently.
      if (open && code == last + 1 && static_cast<unsigned char>(value.back()) != 0) {
        last = code;
        continue;
      }
      // A new run starts here. With <10> <1F> <0041> and codes {0x11, 0x12, 0x15}, this writes
      // <11> <12> <0042> and <15> <15> <0045>.
      close();
      open = true;
      first = last = code;
      first_dst = value;
    }
    close();
  }

  void listed_range(const CMapToken& low, const CMapToken& high, const std::vector<CMapToken>& dsts) {
    std::uint32_t lo, hi;
    if (!code_of(low, lo) || !code_of(high, hi) || hi < lo) return;
    for (auto it = codes_.lower_bound(lo); it != codes_.end() && *it <= hi; ++it) {
      // `k` is the code's place in the listed destinations; codes past the list's end, or with a
      // non-hex destination, are left out.
      const std::size_t k = *it - lo;
      if (k < dsts.size() && dsts[k].kind == CMapToken::Hex) {
        add(false, code_text(*it, low.text.size()) + " " + cmap_hex(dsts[k].text));
      }
    }
  }

  std::vector<Entry> entries;

 private:
  void add(bool range, std::string line) { entries.push_back({range, std::move(line)}); }
  const std::set<std::uint32_t>& codes_;
};

}  // namespace

std::string pruned_to_unicode(std::string_view cmap, const std::set<std::uint32_t>& codes, const CodeSpace& space) {
  const std::vector<CMapToken> t = cmap_tokens(cmap);
  std::vector<std::string> spaces;
  std::string base;
  Pruner pruner(codes);
  auto word = [&](std::size_t i, const char* w) { return is_cmap_word(t, i, w); };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (word(i, "begincodespacerange")) {
      // Tokens are taken in pairs; a pair that is not two hex strings is skipped whole.
      for (++i; i + 1 < t.size() && !word(i, "endcodespacerange"); i += 2) {
        if (t[i].kind == CMapToken::Hex && t[i + 1].kind == CMapToken::Hex) {
          spaces.push_back(cmap_hex(t[i].text) + " " + cmap_hex(t[i + 1].text));
        }
      }
    } else if (word(i, "beginbfchar")) {
      for (++i; i + 1 < t.size() && !word(i, "endbfchar"); i += 2) pruner.character(t[i], t[i + 1]);
    } else if (word(i, "beginbfrange")) {
      for (++i; i + 2 < t.size() && !word(i, "endbfrange");) {
        // An array opener in third place means listed destinations. They are read up to the
        // closing token; without one, reading resumes at endbfrange.
        if (t[i + 2].kind == CMapToken::Open) {
          std::vector<CMapToken> dsts;
          std::size_t j = i + 3;
          for (; j < t.size() && t[j].kind != CMapToken::Close && !word(j, "endbfrange"); ++j) dsts.push_back(t[j]);
          pruner.listed_range(t[i], t[i + 1], dsts);
          i = j < t.size() && t[j].kind == CMapToken::Close ? j + 1 : j;
        } else {
          pruner.range(t[i], t[i + 1], t[i + 2]);
          i += 3;
        }
      }
    } else if (word(i, "usecmap") && i > 0 && t[i - 1].kind == CMapToken::Name) {
      // A predefined map by name: it holds nothing of the document.
      base = t[i - 1].text;
    }
  }
  std::string declared;
  for (const std::string& s : spaces) declared += s + "\n";
  if (spaces.empty()) declared = space.written();

  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
  if (!base.empty()) out += base + " usecmap\n";
  if (!declared.empty()) {
    // The count must match the lines in `declared`, so it comes from the same source as they do.
    const std::size_t count = spaces.empty() ? space.ranges().size() : spaces.size();
    out += std::to_string(count) + " begincodespacerange\n" + declared + "endcodespacerange\n";
  }
  const std::vector<Entry>& e = pruner.entries;
  // Blocks hold at most kBlock entries and also break where the kind changes, so order is kept:
  // 150 chars then 3 ranges give blocks of 100 and 50 bfchar, then 3 bfrange.
  for (std::size_t i = 0; i < e.size();) {
    std::size_t j = i;
    while (j < e.size() && j - i < kBlock && e[j].range == e[i].range) ++j;
    const char* kind = e[i].range ? "bfrange" : "bfchar";
    out += std::to_string(j - i) + " begin" + kind + "\n";
    for (std::size_t k = i; k < j; ++k) out += e[k].line + "\n";
    out += std::string("end") + kind + "\n";
    i = j;
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

}  // namespace qm::copy
