// The code space reader of embedded CMaps on any map, and the cutting of a string into codes:
// both return (never crash, never hang); where the ranges read are unambiguous, each code cut
// is held by ranges of exactly one length, and the codes written back in those lengths give the
// string again, but for a tail too short for a whole code.
//
// Input: one byte giving the length of the string, the string, then the map.

#include <cstdint>
#include <string>
#include <vector>

#include "copy/code_space.h"
#include "fuzz_check.h"

namespace {

bool holds(const qm::copy::CodeSpace::Range& r, const std::string& code) {
  if (r.low.size() != code.size() || r.high.size() != code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(code[i]);
    if (b < static_cast<unsigned char>(r.low[i]) || b > static_cast<unsigned char>(r.high[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t length = data[0] < size - 1 ? data[0] : size - 1;
  const std::string shown(reinterpret_cast<const char*>(data) + 1, length);
  const std::string cmap(reinterpret_cast<const char*>(data) + 1 + length, size - 1 - length);
  const qm::copy::CMapSpace read = qm::copy::read_cmap_space(cmap);
  qm::copy::CodeSpace space;
  for (const auto& r : read.ranges) space.add(r);
  std::vector<std::uint32_t> codes;
  const bool whole = space.split(shown, codes);
  if (!space.unambiguous() || !whole) return 0;
  std::string again;
  for (std::uint32_t code : codes) {
    int lengths = 0;
    std::string written;
    for (std::size_t n = 1; n <= 4; ++n) {
      std::string bytes;
      for (std::size_t i = n; i > 0; --i) bytes += static_cast<char>((code >> (8 * (i - 1))) & 0xFF);
      if (n < 4 && (code >> (8 * n)) != 0) continue;
      for (const auto& r : space.ranges()) {
        if (holds(r, bytes)) {
          ++lengths;
          written = bytes;
          break;
        }
      }
    }
    QM_FUZZ_CHECK(lengths == 1, "a code cut from a string is held by ranges of no length or of two");
    again += written;
  }
  QM_FUZZ_CHECK(shown.compare(0, again.size(), again) == 0 && shown.size() - again.size() < 4,
                "the codes cut from a string do not give the string again");
  return 0;
}
