/*
 * Tests the commands that read and change saved state: settings, the output folder, history,
 * forgetting productions and tracking. Most tests send request lines through test::invoke in an
 * AppSandbox with HOME pointed into the sandbox, then check both the exact answer lines and the
 * state file on disk. Others call a command directly on a Store, or on no store, through `call`.
 * seed_history writes a state file before a run, as an earlier run would have left it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/output_root.h"
#include "call_command.h"
#include "state/store.h"
#include "support/invoke.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects the state file to exist and to parse as JSON.
json::Value state_on_disk(const AppSandbox& sandbox) { return *json::parse(read_file(sandbox.state_file())); }

// The exact answer line of request `id`, as the runner prints it.
std::string line_of(const InvokeRun& run, long id) {
  // The prefix includes the comma, so id 1 never matches the line of id 12. The return drops the
  // prefix and the closing brace: for {"id": 1, "ok": null} it gives "ok": null. An id with no
  // line gives "".
  const std::string prefix = "{\"id\": " + std::to_string(id) + ", ";
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), line.size() - prefix.size() - 1);
  }
  return "";
}

// The log paths are derived from the folder and the page count is fixed at 3, so two reports
// differ only in folder and created.
Report report(std::string folder, std::string created) {
  Report r;
  r.folder = std::move(folder);
  r.created = std::move(created);
  r.log = r.folder + "/Production log.csv";
  r.redaction_log = r.folder + "/Redaction log.csv";
  r.pages = 3;
  return r;
}

// Each test gets its own sandbox and a HOME inside it, so default output folders are created
// there.
class StoreCommands : public ::testing::Test {
 protected:
  // Writes a state file holding this history, as a previous run would have left it.
  void seed_history(std::vector<Report> history) {
    State state = State::fresh();
    state.history = std::move(history);
    std::filesystem::create_directories(sandbox_.state_file().parent_path());
    std::ofstream(sandbox_.state_file()) << state.to_indented_json();
  }
  std::vector<std::string> folders_on_disk() {
    std::vector<std::string> out;
    const json::Value state = state_on_disk(sandbox_);
    for (const auto& r : state["history"]) out.push_back(r["folder"]);
    return out;
  }

  AppSandbox sandbox_;
  // Members initialise in declaration order: home_ reads sandbox_, and home_env_ reads home_, so
  // both must stay declared after what they use.
  std::filesystem::path home_ = sandbox_.dir().path() / "home";
  ScopedEnv home_env_{"HOME", home_.string()};
};

// The whole answer is compared to the byte: kinds in this order, telemetry on by default, and the
// version text.
TEST_F(StoreCommands, SettingsOnAFreshState) {
  InvokeRun run = invoke({R"({"cmd":"settings"})"});
  EXPECT_EQ(
      line_of(run, 1),
      R"("ok": {"kinds":["ssn","email","phone","card","account","ein","dob","date","address"],"telemetry":true,"version":"0.1.7"})");
}

// An unknown key ("other") is ignored. A string "true" is refused with a type error, and the
// telemetry value saved earlier stays in force.
TEST_F(StoreCommands, SetSettingsGovernsSettingsAndIsSaved) {
  InvokeRun run =
      invoke({R"({"cmd":"set_settings","args":{"telemetry":false,"other":1}})", R"({"cmd":"settings"})"}, true);
  EXPECT_EQ(line_of(run, 1), R"("ok": null)");
  EXPECT_EQ(answer(run, 2)["ok"]["telemetry"], false);
  EXPECT_EQ(state_on_disk(sandbox_)["telemetry"], false);

  run = invoke({R"({"cmd":"set_settings","args":{"telemetry":"true"}})", R"({"cmd":"settings"})"}, true);
  EXPECT_EQ(answer(run, 1)["err"],
            "invalid args `telemetry` for command `set_settings`: invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(answer(run, 2)["ok"]["telemetry"], false);
}

// The default folder is HOME/Documents/Quillmark, and asking for it creates it.
TEST_F(StoreCommands, OutputRootCreatesTheDefaultFolder) {
  InvokeRun run = invoke({R"({"cmd":"output_root"})"});
  const std::filesystem::path expected = home_ / "Documents" / "Quillmark";
  EXPECT_EQ(answer(run, 1)["ok"], expected.string());
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

// The chosen path contains a blank and a folder that does not exist yet; both levels are created.
// Tab and U+3000 count as blanks too.
TEST_F(StoreCommands, SetOutputRootStoresAndCreatesTheFolder) {
  const std::string chosen = (sandbox_.dir().path() / "out dir" / "nested").string();
  InvokeRun run = invoke({R"({"cmd":"set_output_root","args":{"path":")" + chosen + R"("}})"});
  EXPECT_EQ(answer(run, 1)["ok"], chosen);
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
  EXPECT_EQ(state_on_disk(sandbox_)["output_root"], chosen);

  // A text of blanks only brings the default folder back.
  run = invoke({R"({"cmd":"set_output_root","args":{"path":" \t\u3000 "}})"});
  EXPECT_EQ(answer(run, 1)["ok"], (home_ / "Documents" / "Quillmark").string());
  EXPECT_TRUE(state_on_disk(sandbox_)["output_root"].is_null());
}

TEST_F(StoreCommands, SetOutputRootRefusesANulByteAndKeepsTheFolderInForce) {
  const std::string chosen = (sandbox_.dir().path() / "chosen").string();
  const std::string cut = (sandbox_.dir().path() / "cut").string();
  InvokeRun run = invoke({R"({"cmd":"set_output_root","args":{"path":")" + chosen + R"("}})",
                          R"({"cmd":"set_output_root","args":{"path":")" + cut + R"(\u0000more"}})",
                          R"({"cmd":"set_output_root","args":{"path":"\u0000"}})",
                          R"({"cmd":"set_output_root","args":{"path":" \u0000 "}})", R"({"cmd":"output_root"})"},
                         true);
  for (long id : {2, 3, 4}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(answer(run, id)["err"], "The output folder path contains a NUL character");
  }
  EXPECT_EQ(answer(run, 5)["ok"], chosen);
  EXPECT_EQ(state_on_disk(sandbox_)["output_root"], chosen);
  // The path cut at the NUL was never made.
  EXPECT_FALSE(std::filesystem::exists(cut));
}

// Only an all-blank text is special: a leading blank is kept as part of the path. A relative path
// is created against the working folder, which is why the test switches current_path for the run
// and restores it before checking.
TEST_F(StoreCommands, SetOutputRootKeepsALeadingBlankAndCreatesItFromTheWorkingFolder) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::create_directories(sandbox_.dir().path() / "work");
  std::filesystem::current_path(sandbox_.dir().path() / "work");
  InvokeRun run = invoke({R"({"cmd":"set_output_root","args":{"path":" relative"}})"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(answer(run, 1)["ok"], " relative");
  EXPECT_EQ(state_on_disk(sandbox_)["output_root"], " relative");
  EXPECT_TRUE(std::filesystem::is_directory(sandbox_.dir().path() / "work" / " relative"));
}

// A path naming an existing file is answered and stored without error, and the file is left as it
// was. A missing path key is an argument error that leaves the stored value unchanged.
TEST_F(StoreCommands, SetOutputRootOnAFileAnswersThePathWithoutError) {
  const std::filesystem::path file = sandbox_.dir().path() / "a file";
  std::ofstream(file) << "x";
  InvokeRun run = invoke({R"({"cmd":"set_output_root","args":{"path":")" + file.string() + R"("}})",
                          R"({"cmd":"set_output_root","args":{}})"},
                         true);
  EXPECT_EQ(answer(run, 1)["ok"], file.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(answer(run, 2)["err"],
            "invalid args `path` for command `set_output_root`: command set_output_root missing required key path");
  EXPECT_EQ(state_on_disk(sandbox_)["output_root"], file.string());
}

TEST_F(StoreCommands, HistoryOnAFreshStateIsEmpty) {
  InvokeRun run = invoke({R"({"cmd":"history"})"});
  EXPECT_EQ(line_of(run, 1), R"("ok": [])");
}

// Matching is byte for byte: "/p/B/" with a trailing slash and "/p/c" in lower case remove
// nothing, yet still answer the current list. Every /p/A entry goes and the rest keep their order.
// history prints exactly what serialize_report_list gives.
TEST_F(StoreCommands, ForgetProductionRemovesEveryEntryOfThatFolderByteForByte) {
  seed_history({report("/p/A", "1"), report("/p/B", "2"), report("/p/A", "3"), report("/p/C", "4")});
  std::filesystem::create_directories(sandbox_.dir().path() / "kept");
  InvokeRun run = invoke({R"({"cmd":"forget_production","args":{"folder":"/p/A"}})",
                          R"({"cmd":"forget_production","args":{"folder":"/p/B/"}})",
                          R"({"cmd":"forget_production","args":{"folder":"/p/c"}})", R"({"cmd":"history"})"},
                         true);
  EXPECT_EQ(answer(run, 1)["ok"].size(), 2u);
  EXPECT_EQ(answer(run, 1)["ok"][0]["folder"], "/p/B");
  EXPECT_EQ(answer(run, 1)["ok"][1]["folder"], "/p/C");
  EXPECT_EQ(answer(run, 2)["ok"], answer(run, 1)["ok"]);
  EXPECT_EQ(answer(run, 3)["ok"], answer(run, 1)["ok"]);
  EXPECT_EQ(line_of(run, 4), R"("ok": )" + serialize_report_list({report("/p/B", "2"), report("/p/C", "4")}));
  EXPECT_EQ(folders_on_disk(), (std::vector<std::string>{"/p/B", "/p/C"}));
}

// Even when no entry matches, the store writes the state file, and it reads back equal to the
// state given.
TEST(StoreCommand, ForgetProductionSavesEvenWhenNothingMatched) {
  TempDir dir;
  State state = State::fresh();
  state.history = {report("/p/A", "1")};
  auto store = std::make_shared<Store>(dir / "state.json", state);
  CallAnswer a = call(store, "forget_production", R"({"folder":"/nope"})");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, serialize_report_list(state.history));
  ASSERT_TRUE(std::filesystem::exists(dir / "state.json"));
  EXPECT_EQ(State::parse(read_file(dir / "state.json")), state);
}

// With a null store, each of these nine commands fails with the same text, differing only in the
// command name.
TEST(StoreCommand, WithoutAStoreEveryStoreCommandAnswersTheShellsText) {
  for (const char* name : {"history", "output_root", "set_settings", "set_output_root", "forget_production", "track",
                           "settings", "rating_offer", "rate_app"}) {
    CallAnswer a = call(nullptr, name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, std::string("state not managed for field `store` on command `") + name +
                          "`. You must call `.manage()` before using this command");
  }
}

// track answers null for an unknown event name, for props null, and for props with odd values.
// Only malformed arguments fail: props that are not a map, or a missing event.
TEST(StoreCommand, TrackDecodesItsArgumentsAndNeverFails) {
  TempDir dir;
  auto store = std::make_shared<Store>(dir / "state.json", State::fresh());
  EXPECT_EQ(call(store, "track", R"({"event":"file_loaded"})").text, "null");
  EXPECT_EQ(call(store, "track", R"({"event":"file_loaded","props":null})").text, "null");
  EXPECT_EQ(call(store, "track", R"({"event":"nonesuch","props":{"pages":"x"}})").text, "null");
  CallAnswer a = call(store, "track", R"({"event":"file_loaded","props":[1,2]})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "invalid args `props` for command `track`: invalid type: sequence, expected a map");
  a = call(store, "track", R"({"props":{}})");
  EXPECT_EQ(a.text, "invalid args `event` for command `track`: command track missing required key event");
}

}  // namespace
}  // namespace qm::test
