#pragma once
// Invariant checks of the fuzz targets: a broken invariant aborts, so libFuzzer keeps the
// input and the replay test fails with the message.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define QM_FUZZ_CHECK(cond, what)                                                             \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", __FILE__, __LINE__, what); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace qm::fuzz {

// The parts of `text` between separators; n separators give n + 1 parts.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The four texts every record reader fails with.
inline bool is_record_error(std::string_view text) {
  return starts_with(text, "missing field `") || starts_with(text, "invalid length ") ||
         starts_with(text, "invalid type: ") || starts_with(text, "invalid value: ");
}

}  // namespace qm::fuzz
