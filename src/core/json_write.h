#pragma once
// The project's JSON writer. Output forms are fixed to the byte (command replies, the state
// file), so they are written by hand rather than by a general library.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::json {

// A JSON string: only '"' and '\\' escaped, \b \t \n \f \r for those controls, \u00xx for
// the other controls below 32; everything else, non-ASCII included, as it stands.
void write_string(std::string& out, std::string_view text);

// A 32-bit float as the shortest decimal that reads back as the same float; whole values
// carry ".0"; plain notation for decimal exponents -6..12, exponent notation (e-7, e+13)
// outside; null when not finite.
void write_f32(std::string& out, float value);

// A 64-bit float as the shortest round-trip decimal in plain notation, whole values with
// ".0" (300.0). Used to describe found values in error texts.
std::string describe_f64(double value);

// Builds JSON in one of three layouts. The caller keeps the nesting straight; the writer
// places commas, spaces, line breaks and indentation.
class Writer {
 public:
  enum class Layout {
    compact,   // {"a":[1,2]}
    indented,  // two spaces a level, one member or element a line
    spaced,    // one line, a space after each colon and comma: {"a": [1, 2]}
  };

  explicit Writer(std::string& out, bool indented = false)
      : Writer(out, indented ? Layout::indented : Layout::compact) {}
  Writer(std::string& out, Layout layout) : out_(out), layout_(layout) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view name);

  Writer& string(std::string_view text);
  Writer& boolean(bool value);
  Writer& null();
  Writer& u64(std::uint64_t value);
  Writer& i64(std::int64_t value);
  Writer& f32(float value);
  // Appends an already-serialised JSON value in the value's place.
  Writer& raw(std::string_view json);

 private:
  void before_value();
  void newline_indent();

  struct Level {
    bool array;
    bool empty = true;
  };
  std::string& out_;
  Layout layout_;
  bool after_key_ = false;
  std::vector<Level> stack_;
};

}  // namespace qm::json
