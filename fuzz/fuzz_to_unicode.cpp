// The /ToUnicode pruner on any map: it returns (never crashes, never hangs), and what it writes
// is a map that it reads back unchanged with the same codes, which holds only when every entry
// it kept maps codes of the set (a kept entry of another code would be dropped on reading it
// back, a range over one would be cut).
//
// Input: one byte whose low six bits count the codes that follow and whose top bit makes them
// two bytes each (else one), then the codes, then the map.

#include <cstdint>
#include <set>
#include <string>

#include "copy/to_unicode.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int width = (data[0] & 0x80) ? 2 : 1;
  const std::size_t count = data[0] & 0x3F;
  std::size_t at = 1;
  std::set<std::uint32_t> codes;
  for (std::size_t i = 0; i < count && at + width <= size; ++i, at += width) {
    codes.insert(width == 2 ? static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]) : data[at]);
  }
  const std::string cmap(reinterpret_cast<const char*>(data) + at, size - at);
  const std::string once = qm::copy::pruned_to_unicode(cmap, codes, qm::copy::CodeSpace::fixed(width));
  const std::string twice = qm::copy::pruned_to_unicode(once, codes, qm::copy::CodeSpace::fixed(width));
  QM_FUZZ_CHECK(once == twice, "a pruned map changes when pruned again with the same codes");
  return 0;
}
