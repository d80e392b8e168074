/*
 * Checks that Job, Bates and Rect records are read from parsed JSON with the expected values or
 * the exact expected error text, and that Rect writes its floats in the expected form. A
 * parameterized table feeds whole job texts through parse and Job::deserialize and compares the
 * message of the first failure. The remaining tests read accepted inputs, including the array
 * forms of the records, and round-trip floats through Rect::serialize and the JSON reader.
 * job_with assembles a complete job from a docs list, a bates record and the remaining fields, so
 * each case changes one part of an otherwise valid job.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "produce/job.h"

namespace qm {
namespace {

// A text that does not parse fails the current test, but a default Value is still returned so that
// the caller's deserialize step runs and can report its own error.
json::Value parse(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(json::Value());
}

// A Bates record with every key the reader needs; the error cases replace it whole or change one
// key at a time against it.
const char* kBates = R"({"enabled":true,"prefix":"DOC","start":1,"digits":6,"position":"br","size":10,"margin":18})";

// With the default rest, job_with(docs) alone is a complete job: job_with("[]") gives
// {"docs":[],"bates":{...},"out_dir":"","name_by_bates":false,"dpi":300}.
std::string job_with(const std::string& docs, const std::string& bates = kBates,
                     const std::string& rest = R"("out_dir":"","name_by_bates":false,"dpi":300)") {
  return R"({"docs":)" + docs + R"(,"bates":)" + bates + "," + rest + "}";
}

struct ErrorCase {
  const char* name;
  std::string json;
  std::string error;
};

// gtest looks up this overload to print a failing parameter, so a failure shows the case name
// rather than the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class JobErrors : public ::testing::TestWithParam<ErrorCase> {};

// Only the message of the first failure is compared, so its exact wording is part of what is
// tested. That includes the quoting of values and the type names in the template, such as u16,
// usize or f32.
TEST_P(JobErrors, NamesTheFirstFailureWithItsTemplate) {
  auto job = Job::deserialize(parse(GetParam().json));
  ASSERT_FALSE(job.ok());
  EXPECT_EQ(job.error(), GetParam().error);
}

// Cases to note. With docs and dpi both missing, docs is the one named. With docs 5 and bates 7,
// the bates error is reported. Whole floats such as 300.0, and -0, are still rejected as floating
// point for dpi. A null suffix is an error, not an absent key. The last argument names each
// instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, JobErrors,
    ::testing::Values(
        ErrorCase{"NullJob", "null", "invalid type: null, expected struct Job"},
        ErrorCase{"StringJob", R"("x")", "invalid type: string \"x\", expected struct Job"},
        ErrorCase{"MissingDpi",
                  R"({"docs":[],"bates":)" + std::string(kBates) + R"(,"out_dir":"","name_by_bates":false})",
                  "missing field `dpi`"},
        ErrorCase{"MissingDocsAndDpiNamesDocs",
                  R"({"bates":)" + std::string(kBates) + R"(,"out_dir":"","name_by_bates":false})",
                  "missing field `docs`"},
        ErrorCase{"BatesSortsBeforeDocs", R"({"docs":5,"bates":7,"out_dir":"","name_by_bates":false,"dpi":1})",
                  "invalid type: integer `7`, expected struct Bates"},
        ErrorCase{"DpiTooLarge", job_with("[]", kBates, R"("out_dir":"","name_by_bates":false,"dpi":70000)"),
                  "invalid value: integer `70000`, expected u16"},
        ErrorCase{"DpiFraction", job_with("[]", kBates, R"("out_dir":"","name_by_bates":false,"dpi":300.5)"),
                  "invalid type: floating point `300.5`, expected u16"},
        ErrorCase{"DpiWholeFraction", job_with("[]", kBates, R"("out_dir":"","name_by_bates":false,"dpi":300.0)"),
                  "invalid type: floating point `300.0`, expected u16"},
        ErrorCase{"DpiNegativeZero", job_with("[]", kBates, R"("out_dir":"","name_by_bates":false,"dpi":-0)"),
                  "invalid type: floating point `-0.0`, expected u16"},
        ErrorCase{
            "StartNegative",
            job_with("[]",
                     R"({"enabled":true,"prefix":"","start":-1,"digits":6,"position":"br","size":10,"margin":18})"),
            "invalid value: integer `-1`, expected u64"},
        ErrorCase{
            "DigitsNegative",
            job_with("[]",
                     R"({"enabled":true,"prefix":"","start":1,"digits":-3,"position":"br","size":10,"margin":18})"),
            "invalid value: integer `-3`, expected usize"},
        ErrorCase{
            "SizeString",
            job_with("[]",
                     R"({"enabled":true,"prefix":"","start":1,"digits":6,"position":"br","size":"10","margin":18})"),
            "invalid type: string \"10\", expected f32"},
        ErrorCase{
            "SuffixNullIsNotAbsent",
            job_with(
                "[]",
                R"({"enabled":true,"prefix":"","start":1,"digits":6,"suffix":null,"position":"br","size":10,"margin":18})"),
            "invalid type: null, expected a string"},
        ErrorCase{"BatesArrayOfFour", job_with("[]", R"([true,"P",1,6])"),
                  "invalid length 5, expected struct Bates with 9 elements"},
        ErrorCase{"JobArrayOfSix", R"([[],)" + std::string(kBates) + R"(,"",false,300,1])",
                  "invalid length 6, expected fewer elements in array"},
        ErrorCase{"RectsHoldingAnObject", job_with(R"([{"path":"a.pdf","redactions":[{"page":0,"rects":{}}]}])"),
                  "invalid type: map, expected a sequence"},
        ErrorCase{"RectArrayOfThree", job_with(R"([{"path":"a.pdf","redactions":[{"page":0,"rects":[[0,0,1]]}]}])"),
                  "invalid length 3, expected struct Rect with 4 elements"},
        ErrorCase{"RectArrayOfFive", job_with(R"([{"path":"a.pdf","redactions":[{"page":0,"rects":[[0,0,1,1,1]]}]}])"),
                  "invalid length 5, expected fewer elements in array"},
        ErrorCase{"RectKeysAreCaseSensitive",
                  job_with(R"([{"path":"a.pdf","redactions":[{"page":0,"rects":[{"X":0,"y":0,"w":1,"h":1}]}]}])"),
                  "missing field `x`"},
        ErrorCase{
            "PageTooLargeDeepInside",
            job_with(
                R"([{"path":"a.pdf"},{"path":"b.pdf"},{"path":"c.pdf","redactions":[{"page":65536,"rects":[]}]}])"),
            "invalid value: integer `65536`, expected u16"},
        ErrorCase{"DocsNotAList", job_with("{}"), "invalid type: map, expected a sequence"},
        ErrorCase{"BoolAsString", job_with("[]", kBates, R"("out_dir":"","name_by_bates":"true","dpi":300)"),
                  "invalid type: string \"true\", expected a boolean"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Unknown keys at the doc and bates level are ignored. A doc and a redaction may also be given as
// arrays, and absent optional fields take empty strings.
TEST(JobRecords, ReadsAJobWithDefaultsAndExtraKeys) {
  auto job = Job::deserialize(parse(job_with(
      R"([{"path":" a.pdf ","redactions":[[3,[[0.5,0,1,0.25]]]],"extra":[1,{"x":null}]},["b.pdf"]])",
      R"({"enabled":false,"prefix":"P","start":18446744073709551615,"digits":12,"position":"tl","size":1e39,"margin":10.0,"more":1})")));
  ASSERT_TRUE(job.ok()) << job.error();
  ASSERT_EQ(job->docs.size(), 2u);
  EXPECT_EQ(job->docs[0].path, " a.pdf ");  // never trimmed by the reader
  ASSERT_EQ(job->docs[0].redactions.size(), 1u);
  EXPECT_EQ(job->docs[0].redactions[0].page, 3);
  EXPECT_EQ(job->docs[0].redactions[0].label, "");
  EXPECT_EQ(job->docs[0].redactions[0].rects[0], (Rect{0.5f, 0.0f, 1.0f, 0.25f}));
  EXPECT_EQ(job->docs[1].path, "b.pdf");
  EXPECT_TRUE(job->docs[1].redactions.empty());
  // The largest u64 value, 2^64-1, is read without loss.
  EXPECT_EQ(job->bates.start, 18446744073709551615ull);
  // 1e39 is beyond the float range, so size becomes positive infinity rather than an error.
  EXPECT_TRUE(std::isinf(job->bates.size) && job->bates.size > 0);
  EXPECT_EQ(job->bates.margin, 10.0f);
  EXPECT_EQ(job->bates.suffix, "");
  EXPECT_EQ(job->bates.legend, "");
  // dpi comes from the default rest of job_with.
  EXPECT_EQ(job->dpi, 300);
}

// Eight elements are accepted: the ninth, legend, may be left off and is then empty, while the
// error table shows nine as the full count.
TEST(JobRecords, BatesArrayOfEightIsComplete) {
  auto b = Bates::deserialize(parse(R"([true,"P",1,6,"S","br",10,18])"));
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->suffix, "S");
  EXPECT_EQ(b->legend, "");
}

// A repeated key is not an error: the later value, B, replaces the earlier A.
TEST(JobRecords, RepeatedKeyTakesTheLastOccurrence) {
  auto b = Bates::deserialize(parse(
      R"({"enabled":true,"prefix":"A","prefix":"B","start":1,"digits":6,"position":"br","size":10,"margin":18})"));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->prefix, "B");
}

// Each float is written in its shortest form that reads back. Whole values keep a trailing .0, so
// 1e12 is written out in full while 1e13 becomes 1e+13. 0.000001 stays decimal while 1e-7 takes an
// exponent. NaN and both infinities become null.
TEST(RectWriter, ShortestFormsWithWholeValuesAndNull) {
  struct Case {
    Rect r;
    const char* json;
  } cases[] = {
      {{0.5f, 0.0f, 1.0f, 0.25f}, R"({"x":0.5,"y":0.0,"w":1.0,"h":0.25})"},
      {{0.1f, -0.0f, 1e-7f, 1e13f}, R"({"x":0.1,"y":-0.0,"w":1e-7,"h":1e+13})"},
      {{0.000001f, 1e12f, 123456.7f, 1.5e-7f}, R"({"x":0.000001,"y":1000000000000.0,"w":123456.7,"h":1.5e-7})"},
      {{std::nanf(""), INFINITY, -INFINITY, 2.0f}, R"({"x":null,"y":null,"w":null,"h":2.0})"},
  };
  for (const auto& c : cases) {
    std::string out;
    c.r.serialize(out);
    EXPECT_EQ(out, c.json);
  }
}

// Values at the edges of the float range must read back as the same float after the writer and the
// JSON reader, read as double and narrowed to float. They include the largest finite float, the
// smallest normal one and the smallest subnormal, 1e-45.
TEST(RectWriter, ExponentFormsReadBackAsTheSameFloat) {
  for (float f : {1e-7f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, 9.99999e12f, 123456789e5f}) {
    std::string out;
    Rect{f, 0, 0, 0}.serialize(out);
    auto v = json::parse(out);
    ASSERT_TRUE(v.has_value()) << out;
    EXPECT_EQ(static_cast<float>((*v)["x"].get<double>()), f) << out;
  }
}

}  // namespace
}  // namespace qm
