#pragma once
// Bates labels and the legend's place beside the number.

#include <cstdint>
#include <string>
#include <string_view>

#include "produce/job.h"

namespace qm::produce {

// The widest zero padding a label gets: a larger `digits` is limited to it.
inline constexpr std::uint64_t kMaxBatesDigits = 65535;

// prefix + the number padded with zeros to at least `digits` digits (never cut) + suffix.
std::string bates_label(std::uint64_t number, const Bates& bates);

// The legend's position code: the number's first character followed by "r" when its last
// character is "l", else by "l" (tl gives tr, br gives bl). An empty code gives "l".
std::string mirrored_position(std::string_view position);

}  // namespace qm::produce
