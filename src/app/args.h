#pragma once
// Looking up and decoding a command's named arguments, with the texts the page receives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "core/result.h"

namespace qm {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// The member `key` of the body, or the full invalid-args text (bytes payload, not an object,
// key missing).
Result<const json::Value*> arg_value(const CommandMessage& msg, std::string_view key);

// Looks up `key` and decodes it with `decode` (a function of json::Value giving a Result);
// a reason from the decoder is wrapped in the invalid-args text.
template <class Decode>
auto arg(const CommandMessage& msg, std::string_view key, Decode&& decode)
    -> decltype(decode(std::declval<const json::Value&>())) {
  auto value = arg_value(msg, key);
  if (!value.ok()) return std::move(value).take_error();
  auto decoded = decode(**value);
  if (!decoded.ok()) return fail(invalid_args(msg.name, key, decoded.error()));
  return decoded;
}

Result<std::string> arg_string(const CommandMessage& msg, std::string_view key);
Result<bool> arg_bool(const CommandMessage& msg, std::string_view key);
Result<std::uint16_t> arg_u16(const CommandMessage& msg, std::string_view key);
Result<std::int32_t> arg_i32(const CommandMessage& msg, std::string_view key);
Result<std::vector<std::string>> arg_strings(const CommandMessage& msg, std::string_view key);
// An optional object: absent or null is none; anything else but an object fails ("a map").
Result<std::optional<json::Value>> arg_optional_map(const CommandMessage& msg, std::string_view key);

}  // namespace qm
