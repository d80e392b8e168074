#pragma once
// Float-to-integer conversion that cannot overflow: geometry from user-drawn boxes and page
// sizes may be huge or not-a-number, and a cast of such a value is undefined.

#include <cmath>
#include <cstdint>
#include <limits>

namespace qm::produce {

// `value` truncated toward zero, clamped to the signed 32-bit range; not-a-number gives 0.
inline std::int32_t saturate_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace qm::produce
