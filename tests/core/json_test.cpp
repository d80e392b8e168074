/*
 * Tests the JSON reader and writer. parse turns text into a value whose numbers keep an integer or
 * float kind, holds object keys in byte order, can reject duplicate keys, and returns no value on
 * bad input. describe names a value together with its kind. write_string, write_f32 and Writer
 * produce exact text in compact, indented and spaced layouts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json_read.h"
#include "core/json_write.h"

namespace qm::json {
namespace {

TEST(JsonDescribe, FoundValuesInTheReadersWords) {
  struct Case {
    const char* text;
    const char* described;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"-3", "integer `-3`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"300.0", "floating point `300.0`"},
      {"-0", "floating point `-0.0`"},
      {"0.1", "floating point `0.1`"},
      {"1e-7", "floating point `0.0000001`"},
      {"\"a\\\"b\\\\c\\nd\"", "string \"a\\\"b\\\\c\\nd\""},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  // Integers span from the i64 minimum to the u64 maximum. 18446744073709551616, one past that
  // maximum, is read as a float, and the floats here print in plain decimal with at least one
  // digit after the point.
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(describe(*v), c.described) << c.text;
  }
}

TEST(JsonParse, NegativeZeroIsAFloatOnlyAsABareNumber) {
  // A -0 read as a number, alone or inside an array, is a float, so its sign survives. 0 stays an
  // integer, a -0 inside a string stays text, and a leading zero followed by more digits is
  // refused.
  EXPECT_TRUE(parse("-0")->is_number_float());
  EXPECT_TRUE(parse("[-0, 0]")->at(0).is_number_float());
  EXPECT_TRUE(parse("[-0, 0]")->at(1).is_number_integer());
  EXPECT_EQ(parse("-0.5")->get<double>(), -0.5);
  EXPECT_EQ(parse("1e-0")->get<double>(), 1.0);
  EXPECT_EQ(parse("\"-0\"")->get<std::string>(), "-0");
  EXPECT_EQ(parse(R"("a\"-0")")->get<std::string>(), "a\"-0");
  EXPECT_FALSE(parse("-01").has_value());
}

TEST(JsonParse, DuplicateKeysLastWinsUnlessRejected) {
  // Without options, the later of two equal keys replaces the earlier one.
  EXPECT_EQ(parse(R"({"a":1,"a":2})")->at("a"), 2);
  EXPECT_FALSE(parse(R"({"a":1,"a":2})", ParseOptions{.reject_duplicate_keys = true}).has_value());
  // Only keys within one object are compared, so the same key in nested or sibling objects is
  // allowed, while a repeat inside an array element is still caught.
  EXPECT_TRUE(parse(R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})", ParseOptions{.reject_duplicate_keys = true}).has_value());
  EXPECT_FALSE(parse(R"([{"a":1},{"b":1,"b":2}])", ParseOptions{.reject_duplicate_keys = true}).has_value());
}

TEST(JsonParse, KeysAreHeldInByteOrder) {
  auto v = parse(R"({"out_dir":1,"docs":2,"bates":3,"dpi":4,"name_by_bates":5,"Z":6,"\u00e9":7})");
  std::vector<std::string> keys;
  for (auto it = v->begin(); it != v->end(); ++it) keys.push_back(it.key());
  // Sorting is by bytes, so the capital Z comes before lower case and the two-byte é comes after
  // every ASCII key.
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "bates", "docs", "dpi", "name_by_bates", "out_dir", "\xC3\xA9"}));
}

TEST(JsonWrite, StringEscapesOnlyWhatItMust) {
  std::string out;
  write_string(out, "q\"b\\ \b\t\n\f\r\x01\x1f\x7f \xC3\xA9 /");
  EXPECT_EQ(out, "\"q\\\"b\\\\ \\b\\t\\n\\f\\r\\u0001\\u001f\x7f \xC3\xA9 /\"");
}

TEST(JsonWrite, FloatForms) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {0.1f, "0.1"},
      {612.0f, "612.0"},
      {0.95f, "0.95"},
      {1e-6f, "0.000001"},
      {9.5e-7f, "9.5e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {-1.25e20f, "-1.25e+20"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  // The cases show plain decimal up to 1e12 and exponent form from 1e13 on and for 9.5e-7. Digits
  // are as short as 0.1 and 3.4028235e+38 rather than the float's full binary expansion, and NaN
  // and infinity become null.
  for (const auto& c : cases) {
    std::string out;
    write_f32(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWrite, IndentedAndCompactLayouts) {
  std::string compact, indented;
  for (auto* target : {&compact, &indented}) {
    // The second argument selects indentation; empty arrays and objects print as [] and {} in both
    // layouts.
    Writer w(*target, target == &indented);
    w.begin_object().key("a").begin_array().u64(1).begin_object().end_object().end_array();
    w.key("b").begin_array().end_array().key("c").null().end_object();
  }
  EXPECT_EQ(compact, R"({"a":[1,{}],"b":[],"c":null})");
  EXPECT_EQ(indented, "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": [],\n  \"c\": null\n}");
}

TEST(JsonWrite, SpacedLayoutIsOneLineWithASpaceAfterEachColonAndComma) {
  std::string out;
  Writer w(out, Writer::Layout::spaced);
  w.begin_object().key("a").begin_array().u64(1).begin_object().key("x").i64(-2).end_object().end_array();
  // raw inserts its text as it stands, so its compact spacing survives inside the spaced layout,
  // and the commas and colons inside a string value get no spacing.
  w.key("b").begin_array().end_array().key("c").begin_object().end_object().key("d").raw(R"({"k":1})");
  w.key("e").string("s, t: u").end_object();
  EXPECT_EQ(out, R"({"a": [1, {"x": -2}], "b": [], "c": {}, "d": {"k":1}, "e": "s, t: u"})");
}

}  // namespace
}  // namespace qm::json
