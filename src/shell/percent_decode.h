#pragma once
// Decoding the %XX escapes of request addresses (RFC 3986 percent-encoding).

#include <optional>
#include <string>
#include <string_view>

namespace qm::shell {

// Every escape "%" + two hex digits becomes its byte; a "%" not followed by two hex digits
// stays as written.
std::string percent_decode(std::string_view text);

// The same, but nothing when any "%" is not followed by two hex digits: for names that must
// be exactly what the page encoded.
std::optional<std::string> percent_decode_strict(std::string_view text);

}  // namespace qm::shell
