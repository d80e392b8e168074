/*
 * Checks the produce command through the invoke runner for its answers, progress events, output
 * files and saved history. One test dispatches in-process through dispatch_command to see that a
 * failed job leaves the state file as it was. The fixture writes a two-page source document and,
 * when asked, a state file with a given number of old history entries. job_json builds a
 * one-document job that redacts a box on page 0 and stamps numbers from QM0001.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/command.h"
#include "app/dispatcher.h"
#include "core/json_write.h"
#include "produce/produce_fixtures.h"
#include "state/state.h"
#include "state/store.h"
#include "support/invoke.h"
#include "support/test_support.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string request(const std::string& cmd, const std::string& args) {
  return R"({"cmd":")" + cmd + R"(","args":)" + args + "}";
}

std::string quoted(const std::string& text) {
  std::string out;
  // write_string emits a complete JSON string literal, escapes included, so paths and blanks go in
  // exactly as given.
  json::write_string(out, text);
  return out;
}

std::string job_json(const fs::path& pdf, const std::string& out_dir, bool bates = true) {
  // One rectangle on page 0 is labelled "PII". Prefix "QM", start 1 and four digits give QM0001
  // for the first page, and name_by_bates names the file by its first and last numbers.
  return R"({"job":{"docs":[{"path":)" + quoted(pdf.string()) +
         R"(,"redactions":[{"page":0,"rects":[{"x":0.1,"y":0.1,"w":0.5,"h":0.1}],"label":"PII"}]}],)"
         R"("bates":{"enabled":)" +
         std::string(bates ? "true" : "false") +
         R"(,"prefix":"QM","start":1,"digits":4,"position":"br","size":10,"margin":18},)"
         R"("out_dir":)" +
         quoted(out_dir) + R"(,"name_by_bates":true,"dpi":150}})";
}

class ProduceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf_ = sandbox_.dir().path() / "two pages.pdf";
    test::write_pdf(pdf_, test::text_document(2, "SECRETWORD"));
    out_ = sandbox_.dir().path() / "out";
  }

  void write_history(std::size_t entries) {
    State state = State::fresh();
    for (std::size_t i = 0; i < entries; ++i) {
      Report r;
      r.folder = "/old/" + std::to_string(i);
      // Entries are numbered through their folders, "/old/0" first, so tests can see where new
      // entries go and which ones are dropped.
      r.created = "2024-01-01 00:00";
      state.history.push_back(r);
    }
    fs::create_directories(sandbox_.state_file().parent_path());
    // The parent folder is created first, because the stream cannot open a file in a missing
    // folder.
    std::ofstream(sandbox_.state_file()) << state.to_indented_json();
  }

  State saved_state() {
    auto state = State::parse(test::read_bytes(sandbox_.state_file()));
    // A state that fails to parse is recorded as a failure, and a default State is returned so the
    // test can go on.
    EXPECT_TRUE(state.has_value());
    return state.value_or(State{});
  }

  test::AppSandbox sandbox_;
  fs::path pdf_;
  fs::path out_;
};

TEST_F(ProduceCommand, AnswersTheReportAfterProgressAndRecordsItFirst) {
  write_history(3);
  auto run = test::invoke({request("produce", job_json(pdf_, out_.string()))});
  ASSERT_EQ(run.status, 0) << run.output;
  const json::Value& answer = test::answer(run, 1);
  ASSERT_TRUE(answer.contains("ok")) << run.output;
  const json::Value& report = answer["ok"];
  // Two source pages with bates numbering on give 2 pages and one file numbered QM0001 to QM0002.
  EXPECT_EQ(report["pages"], 2);
  ASSERT_EQ(report["files"].size(), 1u);
  EXPECT_EQ(report["files"][0]["first"], "QM0001");
  EXPECT_EQ(report["files"][0]["last"], "QM0002");
  const std::string folder = report["folder"];
  EXPECT_TRUE(fs::exists(fs::path(folder) / "QM0001-QM0002.pdf"));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "Production log.csv"));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "Redaction log.csv"));

  // There is one progress event per page, each carrying the file and page counts.
  ASSERT_EQ(run.events.size(), 2u);
  EXPECT_EQ(run.events[0]["event"], "produce-progress");
  EXPECT_EQ(run.events[0]["payload"].dump(), R"({"file":0,"files":1,"page":1,"pages":2})");
  EXPECT_EQ(run.events[1]["payload"].dump(), R"({"file":0,"files":1,"page":2,"pages":2})");
  // Events come before the answer.
  EXPECT_LT(run.output.find("produce-progress"), run.output.find(R"("id":1)"));

  State state = saved_state();
  // The new report goes in front of the three old ones.
  ASSERT_EQ(state.history.size(), 4u);
  EXPECT_EQ(state.history[0].folder, folder);
  EXPECT_EQ(state.history[1].folder, "/old/0");
  std::string serialized;
  state.history[0].serialize(serialized);
  // The history entry serializes to the same JSON as the answered report.
  EXPECT_EQ(json::Value::parse(serialized), report);

  // The burned page holds none of the source's words; the copied one keeps them.
  std::vector<std::string> texts = test::engine_page_texts(fs::path(folder) / "QM0001-QM0002.pdf");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_THAT(texts[0], ::testing::Not(HasSubstr("SECRETWORD")));
  EXPECT_THAT(texts[0], HasSubstr("PII"));
  EXPECT_THAT(texts[0], HasSubstr("QM0001"));
  EXPECT_THAT(texts[1], HasSubstr("SECRETWORD page 2"));
}

TEST_F(ProduceCommand, HistoryKeepsTwoHundredEntries) {
  // With 199 old entries the new one fills the list to 200; with 200 the oldest, "/old/199", is
  // dropped. Either way index 199 holds "/old/198".
  for (std::size_t before : {199u, 200u}) {
    write_history(before);
    auto run = test::invoke({request("produce", job_json(pdf_, out_.string()))});
    ASSERT_TRUE(test::answer(run, 1).contains("ok")) << run.output;
    State state = saved_state();
    ASSERT_EQ(state.history.size(), 200u) << before;
    EXPECT_EQ(state.history[0].folder, test::answer(run, 1)["ok"]["folder"]);
    EXPECT_EQ(state.history[1].folder, "/old/0");
    EXPECT_EQ(state.history[199].folder, "/old/198");
  }
}

// Answers of a command dispatched in this process, without the runner's start-up.
class Answer : public ReplySink {
 public:
  void json(std::string text) override { done_.set_value("ok:" + text); }
  void bytes(Bytes) override { done_.set_value("bytes"); }
  void error(std::string text) override { done_.set_value("err:" + text); }
  std::string wait() { return future_.get(); }

 private:
  std::promise<std::string> done_;
  // It is declared after done_, so the promise exists when its future is taken; each sink takes
  // one reply.
  std::future<std::string> future_ = done_.get_future();
};

TEST_F(ProduceCommand, FailedProductionLeavesTheStateFileUntouched) {
  // Binds the PDF engine in this process, since this test dispatches without the runner.
  test::bind_pdf_engine();
  write_history(2);
  auto store = std::make_shared<Store>(sandbox_.state_file(), *State::parse(test::read_bytes(sandbox_.state_file())));
  // Saving once first makes the file the Store's own output. A later rewrite, even with equal
  // content, would then still show in mtime and inode.
  store->save();
  const std::string before = test::read_bytes(sandbox_.state_file());
  struct stat info_before;
  ASSERT_EQ(::stat(sandbox_.state_file().c_str(), &info_before), 0);
  auto app = std::make_shared<App>();
  app->manage(store);
  std::vector<std::string> events;
  app->set_event_sink([&](std::string_view name, std::string) { events.emplace_back(name); });

  // The second document cannot be opened: the first was counted, nothing was produced.
  std::string args = job_json(pdf_, out_.string());
  const std::string doc = R"({"path":)" + quoted(pdf_.string());
  // The job's one document is pointed at a missing file.
  args.replace(args.find(doc), doc.size(), R"({"path":)" + quoted((sandbox_.dir().path() / "missing.pdf").string()));
  // Eight is the length of "docs":[, so a readable document is inserted as the first of the two.
  args.replace(args.find(R"("docs":[)") + 8, 0, R"({"path":)" + quoted(pdf_.string()) + "},");
  auto sink = std::make_shared<Answer>();
  ASSERT_TRUE(dispatch_command(CommandMessage{"produce", json::Value::parse(args), Responder(sink), app}));
  EXPECT_THAT(sink->wait(), StartsWith("err:Could not open this PDF (IoError"));

  struct stat info_after;
  ASSERT_EQ(::stat(sandbox_.state_file().c_str(), &info_after), 0);
  // Equal content alone would miss a rewrite. An unchanged modification time and inode show the
  // file was neither written nor replaced.
  EXPECT_EQ(test::read_bytes(sandbox_.state_file()), before);
  EXPECT_EQ(info_after.st_mtim.tv_sec, info_before.st_mtim.tv_sec);
  EXPECT_EQ(info_after.st_mtim.tv_nsec, info_before.st_mtim.tv_nsec);
  EXPECT_EQ(info_after.st_ino, info_before.st_ino);
  EXPECT_EQ(store->snapshot().history.size(), 2u);
  // No progress event was sent for the failed job.
  EXPECT_TRUE(events.empty());
}

TEST_F(ProduceCommand, ArgumentErrorsAnswerTheArgumentText) {
  // Three argument failures: no job key, a null job, and a job lacking bates.
  auto run = test::invoke({request("produce", R"({})"), request("produce", R"({"job":null})"),
                           request("produce", R"({"job":{"docs":[]}})")});
  EXPECT_EQ(test::answer(run, 1)["err"],
            "invalid args `job` for command `produce`: command produce missing required key job");
  EXPECT_EQ(test::answer(run, 2)["err"],
            "invalid args `job` for command `produce`: invalid type: null, expected struct Job");
  EXPECT_EQ(test::answer(run, 3)["err"], "invalid args `job` for command `produce`: missing field `bates`");
  // No progress event accompanies an argument error.
  EXPECT_TRUE(run.events.empty());
}

TEST_F(ProduceCommand, BlankOutDirUsesTheOutputFolderInForce) {
  // HOME points into the sandbox for this test, so the default folder lands there.
  test::ScopedEnv home("HOME", sandbox_.dir().path().string());
  // An out_dir made only of blanks counts as unset.
  auto run = test::invoke({request("produce", job_json(pdf_, " \t "))});
  const json::Value& answer = test::answer(run, 1);
  ASSERT_TRUE(answer.contains("ok")) << run.output;
  fs::path folder = answer["ok"]["folder"].get<std::string>();
  // The folder in force is the app's subfolder of Documents under HOME.
  EXPECT_EQ(folder.parent_path(), sandbox_.dir().path() / "Documents" / "Quillmark");
}

TEST_F(ProduceCommand, OutDirHoldingNulIsRefusedBeforeAnythingIsMade) {
  // Cut at the NUL byte the path names an existing folder, which the system would be asked
  // about and write into instead.
  const fs::path existing = sandbox_.dir().path() / "existing";
  fs::create_directory(existing);
  const std::string out_dir = existing.string() + std::string(1, '\0') + "x";
  auto run = test::invoke({request("produce", job_json(pdf_, out_dir))});
  const std::string error = test::answer(run, 1)["err"];
  // The refused path is reported with the NUL byte still inside it, followed by the new
  // "Production " folder name.
  EXPECT_THAT(error, StartsWith("Cannot create the output folder " + out_dir + "/Production "));
  EXPECT_THAT(error, ::testing::EndsWith(": Invalid argument (os error 22)"));
  // Nothing was written into the folder the cut path names.
  EXPECT_TRUE(fs::is_empty(existing));
  EXPECT_TRUE(run.events.empty());
}

TEST_F(ProduceCommand, OutDirWithBlanksIsUsedAsGiven) {
  // Leading and trailing blanks in an out_dir that is not all blank are kept, unlike the all-blank
  // case.
  fs::path padded = sandbox_.dir().path() / " padded ";
  auto run = test::invoke({request("produce", job_json(pdf_, padded.string()))});
  const json::Value& answer = test::answer(run, 1);
  ASSERT_TRUE(answer.contains("ok")) << run.output;
  EXPECT_EQ(fs::path(answer["ok"]["folder"].get<std::string>()).parent_path(), padded);
}

}  // namespace
}  // namespace qm
