/*
 * Writes JSON by hand. write_string escapes text. write_f32 and describe_f64 take to_chars'
 * shortest scientific digits and lay them out again in plain or exponent notation. Writer appends
 * a document to a string the caller owns. It keeps a stack of open containers, each marked by
 * whether it has had an element yet, and an after_key_ flag, so before_value can choose the comma,
 * space or line break that goes before each value.
 */
#include "core/json_write.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qm::json {

void write_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // Bytes are read as unsigned, so bytes of 0x80 and above compare above 0x20 and pass unchanged,
  // as does 0x7F.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

namespace {

// Splits to_chars' scientific output ("-1.2345e+13") into sign, significant digits and the
// decimal exponent of the first digit.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// For "-1.2345e+13" this yields negative, digits "12345" and exponent 13. The point is dropped
// from the digits.
Decimal split_scientific(const char* first, const char* last) {
  Decimal d;
  const char* p = first;
  if (p < last && *p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < last && *p != 'e'; ++p) {
    if (*p != '.') d.digits.push_back(*p);
  }
  if (p < last && *p == 'e') {
    ++p;
    int sign = 1;
    if (p < last && (*p == '+' || *p == '-')) {
      if (*p == '-') sign = -1;
      ++p;
    }
    int e = 0;
    for (; p < last; ++p) e = e * 10 + (*p - '0');
    d.exponent = sign * e;
  }
  // to_chars never pads, but a zero has the single digit "0".
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The digits are placed around the decimal point by exponent: "15" with 2 gives "150.0", "12345"
// with 1 gives "12.345", and "25" with -3 gives "0.0025".
void append_plain(std::string& out, const Decimal& d) {
  if (d.negative) out.push_back('-');
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= 0) {
    if (n <= d.exponent + 1) {
      out += d.digits;
      out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
      out += ".0";
    } else {
      out.append(d.digits, 0, static_cast<std::size_t>(d.exponent + 1));
      out.push_back('.');
      out.append(d.digits, static_cast<std::size_t>(d.exponent + 1));
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
  }
}

// One digit goes before the point, and a single digit gets no ".0": "125" with -7 gives "1.25e-7",
// and "1" with 13 gives "1e+13".
void append_exponent(std::string& out, const Decimal& d) {
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  out += std::to_string(d.exponent < 0 ? -d.exponent : d.exponent);
}

}  // namespace

void write_f32(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same float.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal d = split_scientific(buf, res.ptr);
  // A zero always takes plain form, so -0.0f writes "-0.0".
  if (d.digits == "0") d.exponent = 0;
  // 1e-6 writes "0.000001" while 1e-7 writes "1e-7". 1e12 is still plain, and 1e13 writes "1e+13".
  if (d.exponent >= -6 && d.exponent <= 12) {
    append_plain(out, d);
  } else {
    append_exponent(out, d);
  }
}

std::string describe_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal d = split_scientific(buf, res.ptr);
  if (d.digits == "0") d.exponent = 0;
  std::string out;
  // The result is always plain, however large: 1e300 comes out as a 1, 300 zeros and ".0".
  append_plain(out, d);
  return out;
}

// Writes two spaces for each container still open. The end methods pop first, so a closing bracket
// lines up with the line of its opener.
void Writer::newline_indent() {
  out_.push_back('\n');
  out_.append(stack_.size() * 2, ' ');
}

void Writer::before_value() {
  // The key already wrote the separator and the colon, so the value follows directly.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.empty) out_ += layout_ == Layout::spaced ? ", " : ",";
  level.empty = false;
  // In indented layout each member or element starts on its own line.
  if (layout_ == Layout::indented) newline_indent();
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  stack_.push_back(Level{false});
  return *this;
}

// back() needs a matching begin_object. An empty object closes on the same line, as "{}".
Writer& Writer::end_object() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (layout_ == Layout::indented && !empty) newline_indent();
  out_.push_back('}');
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back(Level{true});
  return *this;
}

Writer& Writer::end_array() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (layout_ == Layout::indented && !empty) newline_indent();
  out_.push_back(']');
  return *this;
}

Writer& Writer::key(std::string_view name) {
  before_value();
  write_string(out_, name);
  // Both spaced and indented layouts put a space after the colon.
  out_ += layout_ == Layout::compact ? ":" : ": ";
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view text) {
  before_value();
  write_string(out_, text);
  return *this;
}

Writer& Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::u64(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::i64(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::f32(float value) {
  before_value();
  write_f32(out_, value);
  return *this;
}

// The text is inserted as given, with the same separators as any other value.
Writer& Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

}  // namespace qm::json
