/*
 * Turns a command's body into typed argument values, with the texts the page receives. arg_value
 * finds the member, and arg runs a reader such as json::read_string on it, wrapping any reason
 * from the reader with invalid_args. Each arg_* helper is arg with one reader. arg_optional_map
 * walks the body itself, because there an absent or null member is an answer rather than a
 * failure.
 */
#include "app/args.h"

namespace qm {

// For command open, key path and reason bad, this gives: invalid args `path` for command `open`:
// bad.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

Result<const json::Value*> arg_value(const CommandMessage& msg, std::string_view key) {
  // A bytes payload has no named members, so every key fails here; the text names both the command
  // and the key.
  if (std::holds_alternative<Bytes>(msg.body)) {
    return fail(invalid_args(msg.name, key,
                             "command " + msg.name + " expected a value for key " + std::string(key) +
                                 " but the IPC call used a bytes payload"));
  }
  const json::Value& body = std::get<json::Value>(msg.body);
  if (body.is_object()) {
    auto it = body.find(std::string(key));
    if (it != body.end()) return &*it;
  }
  return fail(invalid_args(msg.name, key, "command " + msg.name + " missing required key " + std::string(key)));
}

Result<std::string> arg_string(const CommandMessage& msg, std::string_view key) {
  return arg(msg, key, [](const json::Value& v) { return json::read_string(v); });
}

Result<bool> arg_bool(const CommandMessage& msg, std::string_view key) {
  return arg(msg, key, [](const json::Value& v) { return json::read_bool(v); });
}

Result<std::uint16_t> arg_u16(const CommandMessage& msg, std::string_view key) {
  return arg(msg, key, [](const json::Value& v) { return json::read_u16(v); });
}

Result<std::int32_t> arg_i32(const CommandMessage& msg, std::string_view key) {
  return arg(msg, key, [](const json::Value& v) { return json::read_i32(v); });
}

Result<std::vector<std::string>> arg_strings(const CommandMessage& msg, std::string_view key) {
  return arg(msg, key, [](const json::Value& v) {
    return json::read_list<std::string>(v, [](const json::Value& e) { return json::read_string(e); });
  });
}

// Here a body that is not an object, or a missing or null key, gives none. Only a bytes payload or
// a present member that is not an object fails.
Result<std::optional<json::Value>> arg_optional_map(const CommandMessage& msg, std::string_view key) {
  if (std::holds_alternative<json::Value>(msg.body)) {
    const json::Value& body = std::get<json::Value>(msg.body);
    if (!body.is_object()) return std::optional<json::Value>{};
    auto it = body.find(std::string(key));
    if (it == body.end() || it->is_null()) return std::optional<json::Value>{};
    if (!it->is_object()) return fail(invalid_args(msg.name, key, json::invalid_type(*it, "a map")));
    return std::optional<json::Value>{*it};
  }
  return fail(invalid_args(msg.name, key,
                           "command " + msg.name + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload"));
}

}  // namespace qm
