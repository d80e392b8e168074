#pragma once
// SHA-256 digests of produced files and their text form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::produce {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256_digest(std::string_view bytes);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hex_digest(const Sha256& digest);

}  // namespace qm::produce
