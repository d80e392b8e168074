#pragma once
// Invariant checks of the fuzz targets: a broken invariant aborts, so libFuzzer keeps the
// input and the replay test fails with the message.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define QM_FUZZ_CHECK(cond, what)                                                      \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                   what);                                                              \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace qm::fuzz {

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The four texts every record reader fails with.
inline bool is_record_error(std::string_view text) {
  return starts_with(text, "missing field `") || starts_with(text, "invalid length ") ||
         starts_with(text, "invalid type: ") || starts_with(text, "invalid value: ");
}

}  // namespace qm::fuzz
