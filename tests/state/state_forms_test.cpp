/*
 * Tests the state file's text forms and its parser. A sample state packed with awkward values
 * (escapes, a control byte, the largest page count, empty strings) is checked against a fixture
 * file byte for byte, read back to an equal state, and serialized in the compact report-list form.
 * A parameterized table then feeds State::parse whole texts that must be accepted or rejected, and
 * further tests cover output_root presence, long histories and the random install identifier.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "state/state.h"

namespace qm {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each value is chosen to exercise one rule of the writer: an empty id, a non-ASCII path, a folder
// name with spaces and parentheses, and a second report whose folder and created strings are
// empty.
State sample_state() {
  State s;
  s.install_id = "";
  s.telemetry = false;
  // Two bytes above 0x7F forming one UTF-8 character, which must pass through unescaped.
  s.output_root = "/home/\xC3\xA9/Out";
  Report r;
  r.folder = "/out/Production 2026-12-16 (2)";
  r.created = "2026-12-16 10:00";
  // A quote and a backslash in the source path, and a newline, a tab and the byte 0x01 in the
  // request, each need a different escape in JSON.
  r.files.push_back(
      OutFile{"/in/a\"b\\c.pdf", "/out/a.pdf", "DOC000001", "DOC000002", 2, 0, "ab", "line\nnext\ttab\x01", ""});
  r.log = "/out/log.csv";
  r.redaction_log = "/out/red.csv";
  // The largest std::uint32_t, so the writer must not go through a signed 32-bit type.
  r.pages = 4294967295u;
  s.history.push_back(r);
  s.history.push_back(Report{"", "", {}, "l", "r", 0});
  s.rating_asked = true;
  return s;
}

TEST(StateForms, IndentedFormMatchesTheFileByteForByte) {
  // QM_SOURCE_DIR is a string literal joined to this path at compile time, so the fixture is read
  // from the source tree rather than the build folder.
  const std::string expected = read_file(QM_SOURCE_DIR "/tests/state/fixtures/state_indented.json");
  EXPECT_EQ(sample_state().to_indented_json(), expected);
}

TEST(StateForms, IndentedFormReadsBackToTheSameState) {
  auto back = State::parse(sample_state().to_indented_json());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, sample_state());
}

TEST(StateForms, CompactReportListHasNoWhiteSpace) {
  const State s = sample_state();
  // An empty list writes as the two bytes "[]", and a report with no files as "files":[].
  EXPECT_EQ(serialize_report_list({}), "[]");
  EXPECT_EQ(serialize_report_list({s.history[1]}),
            R"([{"folder":"","created":"","files":[],"log":"l","redaction_log":"r","pages":0}])");
  const std::string list = serialize_report_list(s.history);
  EXPECT_EQ(list.find('\n'), std::string::npos);
  EXPECT_NE(list.find(R"("request":"line\nnext\ttab\u0001","description":""})"), std::string::npos);
}

TEST(StateForms, EmptyHistoryStaysOnOneLine) {
  State s;
  s.install_id = "id";
  // A missing output_root is written as null, and an empty history stays "[]" on its own line
  // rather than opening an indented block.
  EXPECT_EQ(s.to_indented_json(),
            "{\n  \"install_id\": \"id\",\n  \"telemetry\": true,\n  \"output_root\": null,\n  \"history\": [],\n"
            "  \"rating_asked\": false\n}");
}

TEST(StateForms, FreshStateHasAVersion4Identifier) {
  const State a = State::fresh();
  const State b = State::fresh();
  // Version 4 layout: the third group starts with 4, and the fourth group starts with 8, 9, a or
  // b, its two top bits being 10.
  EXPECT_TRUE(
      std::regex_match(a.install_id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << a.install_id;
  EXPECT_NE(a.install_id, b.install_id);
  EXPECT_TRUE(a.telemetry);
  EXPECT_FALSE(a.output_root.has_value());
  EXPECT_TRUE(a.history.empty());
  EXPECT_FALSE(a.rating_asked);
}

TEST(StateForms, UuidBitsAreForced) {
  unsigned char ones[16];
  for (auto& b : ones) b = 0xFF;
  // Only the version nibble and the variant bits are forced: with all ones, byte 6 becomes 0x4F
  // and byte 8 becomes 0xBF; with all zeros they become 0x40 and 0x80.
  EXPECT_EQ(uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  unsigned char zeros[16] = {};
  EXPECT_EQ(uuid_v4_text(zeros), "00000000-0000-4000-8000-000000000000");
}

// A file entry without request and description, used to show that those two members may be left
// out.
const std::string kOutFile =
    R"({"source":"s","output":"o","first":"A","last":"B","pages":1,"redactions":0,"sha256":"h"})";

// Wraps one report (or several, joined by commas) in the smallest state the parser accepts.
std::string with_history(const std::string& report) {
  return R"({"install_id":"i","telemetry":true,"history":[)" + report + "]}";
}

struct ParseCase {
  const char* name;
  std::string text;
  bool valid;
};

// gtest calls this to print a parameter, so a failure names the case instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class StateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StateParse, AcceptsOrRejectsTheWholeText) {
  EXPECT_EQ(State::parse(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// Each case is named after its name field; a whole text must be accepted or rejected as one unit,
// with no partial result.
INSTANTIATE_TEST_SUITE_P(
    Table, StateParse,
    ::testing::Values(
        ParseCase{"Minimal", R"({"install_id":"i","telemetry":true})", true},
        ParseCase{"OtherOrderAndUnknownMember", R"({"zzz":[1,{"a":null}],"telemetry":false,"install_id":""})", true},
        ParseCase{"NoInstallId", R"({"telemetry":true})", false},
        ParseCase{"NoTelemetry", R"({"install_id":"i"})", false},
        ParseCase{"HistoryNull", R"({"install_id":"i","telemetry":true,"history":null})", false},
        ParseCase{"DuplicateMember", R"({"install_id":"i","telemetry":true,"telemetry":false})", false},
        ParseCase{"DuplicateMemberInsideReport",
                  with_history(R"({"files":[],"log":"l","log":"m","redaction_log":"r","pages":0})"), false},
        ParseCase{"TrailingText", R"({"install_id":"i","telemetry":true} x)", false},
        ParseCase{"TrailingWhiteSpace", "{\"install_id\":\"i\",\"telemetry\":true} \r\n\t", true},
        ParseCase{"Empty", "", false},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF{\"install_id\":\"i\",\"telemetry\":true}", false},
        ParseCase{"ArrayOfIdAndTrue", R"(["id",true])", true}, ParseCase{"ArrayOfIdOnly", R"(["id"])", false},
        ParseCase{"ArrayTooLong", R"(["id",true,null,[],false,1])", false},
        ParseCase{"ReportWithoutFolderAndCreated",
                  with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":0})"), true},
        ParseCase{"ReportWithoutFiles", with_history(R"({"log":"l","redaction_log":"r","pages":0})"), false},
        ParseCase{"ReportWithoutPages", with_history(R"({"files":[],"log":"l","redaction_log":"r"})"), false},
        ParseCase{"OutFileWithoutRequestAndDescription",
                  with_history(R"({"files":[)" + kOutFile + R"(],"log":"l","redaction_log":"r","pages":0})"), true},
        ParseCase{"NegativePages", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":-1})"), false},
        ParseCase{"NegativeZeroPages", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":-0})"), false},
        ParseCase{"FractionalPages", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":1.0})"), false},
        ParseCase{"ExponentPages", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":1e2})"), false},
        ParseCase{"PagesTooLarge", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":4294967296})"),
                  false},
        ParseCase{"PagesLargest", with_history(R"({"files":[],"log":"l","redaction_log":"r","pages":4294967295})"),
                  true},
        ParseCase{"ReportAsArray", with_history(R"(["f","c",[],"l","r",3])"), true},
        ParseCase{"TelemetryAsString", R"({"install_id":"i","telemetry":"true"})", false},
        ParseCase{"InvalidUtf8", "{\"install_id\":\"\xFF\",\"telemetry\":true}", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Both a missing output_root and null leave it unset, but an empty string counts as a set value.
TEST(StateParse, AbsentAndNullOutputRootAreNoneEmptyIsSet) {
  EXPECT_FALSE(State::parse(R"({"install_id":"i","telemetry":true})")->output_root.has_value());
  EXPECT_FALSE(State::parse(R"({"install_id":"i","telemetry":true,"output_root":null})")->output_root.has_value());
  auto empty = State::parse(R"({"install_id":"i","telemetry":true,"output_root":""})");
  ASSERT_TRUE(empty->output_root.has_value());
  EXPECT_EQ(*empty->output_root, "");
}

// 250 reports are kept through parsing and through a round trip via the indented form, so neither
// step cuts the list at 200.
TEST(StateParse, HistoryOfMoreThan200IsKeptWhole) {
  std::string reports;
  for (int i = 0; i < 250; ++i) {
    if (i) reports += ",";
    reports += R"({"files":[],"log":"l","redaction_log":"r","pages":)" + std::to_string(i) + "}";
  }
  auto s = State::parse(with_history(reports));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->history.size(), 250u);
  EXPECT_EQ(State::parse(s->to_indented_json())->history.size(), 250u);
}

}  // namespace
}  // namespace qm
