#pragma once
// How the strings a font shows are cut into character codes: the code space ranges of its
// CMap. A code is one to four bytes; a range gives, byte by byte, the lowest and the highest
// value of each byte of its codes. A /ToUnicode map can be cut down to the codes a page shows
// only where every reader cuts the page's strings into the same codes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::copy {

class CodeSpace {
 public:
  struct Range {
    std::string low, high;  // bytes
  };

  // One range of every code of `bytes` bytes.
  static CodeSpace fixed(int bytes);

  void add(const Range& range);
  bool empty() const { return ranges_.empty(); }
  const std::vector<Range>& ranges() const { return ranges_; }

  // Whether every string cuts into codes one way only, the same for every reader: a few
  // ranges, each of one to four bytes with its low and high of one length and no byte of its
  // low above that of its high; no code of one length the beginning of a code of another; and
  // no two lengths holding codes of the same value, which a /ToUnicode map does not tell apart.
  bool unambiguous() const;

  // Appends the codes of `bytes` (of an unambiguous space) to `codes`; false when some bytes
  // begin no code. Bytes at the end too few for the code they begin are left out.
  bool split(std::string_view bytes, std::vector<std::uint32_t>& codes) const;

  // The ranges as a CMap writes them, one "<low> <high>" a line.
  std::string written() const;

 private:
  bool matches(const Range& range, std::string_view bytes) const;

  std::vector<Range> ranges_;
  int every_code_ = 0;  // the length of every code, when one range holds all codes of that length
  // For each first byte, the code lengths (bit n - 1) of the ranges it may begin.
  std::array<std::uint8_t, 256> lengths_{};
};

// What a CMap's text says of its code space.
struct CMapSpace {
  bool readable = true;  // false: some range could not be read, or there are past counting
  std::vector<CodeSpace::Range> ranges;
  std::string base;  // the name, with its slash, of the CMap it uses ("usecmap"); empty when none
};

// Reads the code space ranges of `cmap` (the decoded text of an embedded CMap). Never throws.
CMapSpace read_cmap_space(std::string_view cmap);

}  // namespace qm::copy
