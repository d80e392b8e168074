/*
 * Parses JSON text and turns its values into typed results with error texts for the user. parse
 * first refuses a leading byte-order mark and rewrites bare "-0" tokens to "-0.0". When duplicate
 * keys are refused, it runs a checking SAX pass over the rewritten text before the real parse, so
 * that text is read twice. describe renders a found value for the error builders, and the read_*
 * functions return those texts through Result. read_record drives the Member decoders, matching
 * object keys by name or array elements by position.
 */
#include "core/json_read.h"

#include <limits>
#include <set>

#include "core/json_write.h"
#include "core/text.h"

namespace qm::json {

namespace {

// nlohmann reads "-0" as the integer 0; every consumer here needs it to be a floating-point
// number, so the token is rewritten before parsing. Strings are skipped untouched.
std::string rewrite_negative_zero(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out.push_back(c);
    if (in_string) {
      // An escaped byte is copied along with its backslash, so an escaped quote does not end the
      // string.
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0') {
      // A "-0" right after an exponent mark, as in "1e-0", is the exponent's sign and digit and is
      // left alone.
      const bool previous_is_number_part = i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E');
      const char after = i + 2 < text.size() ? text[i + 2] : ' ';
      // Only a complete token is rewritten: "-0.5", "-0e2" and "-01" stay as they are, while
      // "[-0,1]" becomes "[-0.0,1]".
      const bool bare_zero = after != '.' && after != 'e' && after != 'E' && !(after >= '0' && after <= '9');
      if (!previous_is_number_part && bare_zero) {
        // The '-' is already copied, so appending "0.0" and skipping the '0' turns "-0" into
        // "-0.0".
        out += "0.0";
        ++i;
      }
    }
  }
  return out;
}

// Validates that no object holds a key twice; builds nothing.
class DuplicateKeyCheck : public nlohmann::json_sax<Value> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  // Each opened object gets a fresh key set. Arrays push none, so an object inside an array still
  // gets its own set.
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return true;
  }
  // A repeated key makes insert report false, which stops the SAX parse and makes sax_parse return
  // false.
  bool key(string_t& k) override { return keys_.back().insert(k).second; }
  bool end_object() override {
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // A syntax error also fails this pass, so parse returns nothing before the full parse is tried.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // One key set for each object open at this point, innermost last. start_object always pushes
  // before key reads back().
  std::vector<std::set<std::string>> keys_;
};

}  // namespace

std::optional<Value> parse(std::string_view text, ParseOptions options) {
  // A byte-order mark is not white space; nlohmann would skip it silently.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    return std::nullopt;
  }
  const std::string rewritten = rewrite_negative_zero(text);
  if (options.reject_duplicate_keys) {
    DuplicateKeyCheck check;
    // Strict, so text left over after the value also fails this pass.
    if (!Value::sax_parse(rewritten, &check, nlohmann::detail::input_format_t::json, true)) {
      return std::nullopt;
    }
  }
  // With exceptions off, a syntax error yields a discarded value instead of throwing, and the next
  // line turns that into nothing.
  Value v = Value::parse(rewritten, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// Floats go through describe_f64, so 300.5 shows as "floating point `300.5`".
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float:
      return "floating point `" + describe_f64(v.get<double>()) + "`";
    case Value::value_t::string:
      return "string " + debug_quote(v.get_ref<const std::string&>());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    default:
      return "unknown";
  }
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string invalid_type(const Value& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

Result<std::string> read_string(const Value& v) {
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<bool> read_bool(const Value& v) {
  if (!v.is_boolean()) return fail(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

namespace {

// An integer within [lo, hi], else invalid value; any non-integer is an invalid type.
template <class T>
Result<T> read_ranged(const Value& v, std::string_view word) {
  // The parser stores a non-negative integer as unsigned and a negative one as signed, so both
  // kinds are checked against T's range. For u16, 70000 gives "invalid value: integer `70000`,
  // expected u16".
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return fail(invalid_value(v, word));
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // For an unsigned T any negative integer is out of range: -1 read as u32 gives "invalid
      // value: integer `-1`, expected u32".
      if (i < 0) return fail(invalid_value(v, word));
      if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return fail(invalid_value(v, word));
    } else {
      // Both bounds are widened to int64 before comparing, so i32 accepts -2147483648 and refuses
      // -2147483649.
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return fail(invalid_value(v, word));
    }
    return static_cast<T>(i);
  }
  // A float is refused even when it is whole: 1.0 read as u16 gives "invalid type: floating point
  // `1.0`, expected u16".
  return fail(invalid_type(v, word));
}

}  // namespace

Result<std::uint16_t> read_u16(const Value& v) { return read_ranged<std::uint16_t>(v, "u16"); }
Result<std::int32_t> read_i32(const Value& v) { return read_ranged<std::int32_t>(v, "i32"); }
Result<std::uint32_t> read_u32(const Value& v) { return read_ranged<std::uint32_t>(v, "u32"); }
Result<std::uint64_t> read_u64(const Value& v, std::string_view word) { return read_ranged<std::uint64_t>(v, word); }

Result<float> read_f32(const Value& v) {
  // Large integers round to the nearest float, so 16777217 reads as 16777216.
  if (v.is_number_unsigned()) return static_cast<float>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<float>(v.get<std::int64_t>());
  // The double-to-float conversion rounds to nearest and overflows to an infinity of the
  // same sign, which is the reading wanted.
  if (v.is_number_float()) return static_cast<float>(v.get<double>());
  return fail(invalid_type(v, "f32"));
}

Result<std::optional<std::string>> read_optional_string(const Value& v) {
  // JSON null gives an empty optional. An absent member is handled by read_record's default rule
  // instead.
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return fail(invalid_type(v, "a string"));
  return std::optional<std::string>{v.get<std::string>()};
}

Result<void> read_record(const Value& v, std::string_view expecting, std::string_view element_text,
                         const std::vector<Member>& members) {
  if (v.is_object()) {
    // seen marks which members were present, for the missing-field check after all keys are read.
    std::vector<bool> seen(members.size(), false);
    // The parsed object holds its keys in ascending byte order already.
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        // Keys that match no member are passed over. A failed decode returns its error at once, so
        // errors come in key order.
        if (members[i].name == it.key()) {
          QM_TRY_VOID(members[i].decode(it.value()));
          seen[i] = true;
          break;
        }
      }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Checked in member order: with members a (no default) and b (default), {"b":1} gives
      // "missing field `a`".
      if (!seen[i] && !members[i].has_default) return fail(missing_field(members[i].name));
    }
    return {};
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    // Members are filled by position. A member past the array's end keeps its initial value only
    // when it has a default.
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i < n) {
        QM_TRY_VOID(members[i].decode(v[i]));
      } else if (!members[i].has_default) {
        // i is the index of the first absent member without a default: three such members and [1]
        // give "invalid length 1, expected " followed by element_text.
        return fail(invalid_length(i, element_text));
      }
    }
    // Extra elements are reported only after every member has decoded: two members and [1,2,3]
    // give "invalid length 3, expected fewer elements in array".
    if (n > members.size()) return fail(invalid_length(n, "fewer elements in array"));
    return {};
  }
  // Strings, numbers, booleans and null all end here as an invalid type.
  return fail(invalid_type(v, expecting));
}

}  // namespace qm::json
