#pragma once
// SHA-256 digests: of produced files (logged beside them) and of command answers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

using Sha256 = std::array<std::uint8_t, 32>;

// Raises Panic when the library fails: a digest that was not computed must never be logged
// as if it were.
Sha256 sha256_digest(std::string_view bytes);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hex_digest(const Sha256& digest);

// Both of the above.
std::string sha256_hex(std::string_view bytes);

}  // namespace qm
