#pragma once
// Reading JSON: parsing with nlohmann-json, the descriptions of found values used in error
// texts, typed member decoding and the record reader shared by every received record.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace qm::json {

using Value = nlohmann::json;

struct ParseOptions {
  // A member given twice makes the text invalid (the state file); otherwise the last
  // occurrence wins (command bodies).
  bool reject_duplicate_keys = false;
};

// One JSON value with optional white space around it. "-0" is read as a floating-point
// number, as is every number with a fraction or exponent and every integer outside the
// 64-bit ranges. Nothing when the text is not valid JSON.
std::optional<Value> parse(std::string_view text, ParseOptions options = {});

// "null", "boolean `true`", "integer `-3`", "floating point `300.5`", "string \"x\"",
// "sequence", "map".
std::string describe(const Value& value);

std::string missing_field(std::string_view name);
std::string invalid_type(const Value& found, std::string_view expected);
std::string invalid_value(const Value& found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);

// Typed decoding. The expected word of each is fixed ("a string", "a boolean", "u16", "i32",
// "u32", "f32", "a map"); u64 takes its word because `digits` reports "usize".
Result<std::string> read_string(const Value& v);
Result<bool> read_bool(const Value& v);
Result<std::uint16_t> read_u16(const Value& v);
Result<std::int32_t> read_i32(const Value& v);
Result<std::uint32_t> read_u32(const Value& v);
Result<std::uint64_t> read_u64(const Value& v, std::string_view word = "u64");
Result<float> read_f32(const Value& v);
Result<std::optional<std::string>> read_optional_string(const Value& v);

template <class T, class F>
Result<std::vector<T>> read_list(const Value& v, F&& read_element) {
  if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const Value& element : v) {
    Result<T> r = read_element(element);
    if (!r.ok()) return std::move(r).take_error();
    out.push_back(std::move(r).value());
  }
  return out;
}

// One member of a received record, in declaration order. `decode` stores the member's
// value into the record being read; members with a default keep the record's initial value
// when absent.
struct Member {
  std::string_view name;
  bool has_default;
  std::function<Result<void>(const Value&)> decode;
};

// A member that decodes with `read` (a function of Value giving Result<T>) into `target`.
template <class T, class Read>
Member member(std::string_view name, bool has_default, T& target, Read read) {
  return Member{name, has_default, [&target, read](const Value& v) -> Result<void> {
                  auto r = read(v);
                  if (!r.ok()) return std::move(r).take_error();
                  target = std::move(r).value();
                  return {};
                }};
}

// Reads a record from an object (keys in ascending byte order, unknown keys passed over,
// then the first absent member without default is missing) or from an array of the
// members in declaration order. Anything else is an invalid type against `expecting`.
Result<void> read_record(const Value& v, std::string_view expecting, std::string_view element_text,
                         const std::vector<Member>& members);

}  // namespace qm::json
