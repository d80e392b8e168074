// Many document commands on the same and on different files while productions run and store
// commands change the state, dispatched as the shell does (store commands at once on one
// thread, document commands as tasks), some of them failing: every call is answered exactly
// once, and afterwards the state file equals the state in memory and holds each successful
// production once. Several productions start together, before anything else has used the
// libraries they share, and copy pages of real documents (pages of the corpus book), so that
// ThreadSanitizer sees them side by side through every layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "pdf/pdfium_binding.h"
#include "produce/output_pdf.h"
#include "produce/production.h"
#include "state/state.h"
#include "state/store.h"
#include "support/test_support.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using json::Value;

// `count` documents of `pages` pages each, cut one after another from the corpus book by qpdf's
// own program, so that this process has not used the library before the productions do.
std::vector<fs::path> book_pieces(const fs::path& folder, int count, int pages) {
  const fs::path book = fs::path(QM_CORPUS_DIR) / "pdfjs-freeculture.pdf";
  std::vector<fs::path> pieces;
  for (int i = 0; i < count; ++i) {
    pieces.push_back(folder / ("book " + std::to_string(i) + ".pdf"));
    const int from = 1 + i * pages;
    const std::string cut = "qpdf --empty --pages '" + book.string() + "' " + std::to_string(from) + "-" +
                            std::to_string(from + pages - 1) + " -- '" + pieces.back().string() + "'";
    EXPECT_EQ(std::system(cut.c_str()), 0) << cut;
  }
  return pieces;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum class Kind { Json, Bytes, Error };

// The answers of every dispatched call, by call number. A call answered twice keeps its
// count, so the test sees it.
class Ledger {
 public:
  struct Entry {
    std::string command;
    int answers = 0;
    Kind kind = Kind::Error;
    std::string text;  // the JSON or error text; the byte count for bytes
  };

  std::size_t open(std::string command) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_back().command = std::move(command);
    return entries_.size() - 1;
  }

  void answer(std::size_t id, Kind kind, std::string text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Entry& e = entries_[id];
      if (++e.answers == 1) {
        e.kind = kind;
        e.text = std::move(text);
        ++answered_;
      }
    }
    changed_.notify_all();
  }

  // Waits until every call has an answer; false when the time ran out first.
  bool wait_all(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return answered_ == entries_.size(); });
  }

  // Waits until at most `limit` calls of the named commands are unanswered.
  void wait_open_below(std::size_t limit, const std::vector<std::string>& commands) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
      std::size_t open = 0;
      for (const Entry& e : entries_) {
        if (e.answers == 0 && std::find(commands.begin(), commands.end(), e.command) != commands.end()) ++open;
      }
      return open < limit;
    });
  }

  bool answered(std::size_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_[id].answers > 0;
  }

  std::vector<Entry> entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t answered_ = 0;
};

class LedgerSink : public ReplySink {
 public:
  LedgerSink(std::shared_ptr<Ledger> ledger, std::size_t id) : ledger_(std::move(ledger)), id_(id) {}
  void json(std::string text) override { ledger_->answer(id_, Kind::Json, std::move(text)); }
  void bytes(Bytes data) override { ledger_->answer(id_, Kind::Bytes, std::to_string(data.size())); }
  void error(std::string text) override { ledger_->answer(id_, Kind::Error, std::move(text)); }

 private:
  std::shared_ptr<Ledger> ledger_;
  std::size_t id_;
};

class ConcurrentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seeded history for forget_production to remove while the productions add theirs.
    State seeded = State::fresh();
    for (int i = 0; i < kSeeded; ++i) {
      Report r;
      r.folder = "/old/" + std::to_string(i);
      r.created = "2026-01-01 00:00";
      seeded.history.push_back(r);
    }
    fs::create_directories(sandbox_.state_file().parent_path());
    std::ofstream(sandbox_.state_file()) << seeded.to_indented_json();

    app_->set_resource_dir(pdf::default_resource_dir());
    app_->set_event_sink([this](std::string_view name, std::string) {
      if (name == "produce-progress") ++progress_events_;
    });
    Result<void> started = setup(*app_);
    ASSERT_TRUE(started.ok()) << started.error();
  }

  std::size_t send(const std::string& command, Value args) {
    const std::size_t id = ledger_->open(command);
    CommandMessage msg{command, std::move(args), Responder(std::make_shared<LedgerSink>(ledger_, id)), app_};
    if (!dispatch_command(std::move(msg))) ADD_FAILURE() << "not a command: " << command;
    return id;
  }

  Value answer_json(std::size_t id) {
    const Ledger::Entry e = ledger_->entries()[id];
    EXPECT_EQ(e.kind, Kind::Json) << e.command << ": " << e.text;
    return e.kind == Kind::Json ? Value::parse(e.text) : Value();
  }

  static constexpr int kSeeded = 30;
  // Enough rounds to keep the run a few seconds long even when the productions are quick.
  static constexpr int kMinRounds = 300;
  // Documents cut from the corpus book, produced side by side in waves: the first wave starts
  // with the first production, the others at these rounds, so that copies of real pages run
  // beside one another and beside the other commands all through the run.
  static constexpr int kBooks = 3;
  static constexpr int kBookPages = 4;
  static constexpr int kBookWaveRounds[] = {100, 200};
  test::ScopedEnv no_tracking_{"DO_NOT_TRACK", "1"};
  test::AppSandbox sandbox_;
  test::ScopedEnv home_{"HOME", sandbox_.dir().path().string()};
  std::shared_ptr<App> app_ = std::make_shared<App>();
  std::shared_ptr<Ledger> ledger_ = std::make_shared<Ledger>();
  std::atomic<int> progress_events_{0};
};

// A production of `docs`, each with a redaction on its first page unless `redacted` is false.
Value job(const std::vector<fs::path>& docs, const std::string& out_dir, bool redacted = true) {
  Value list = Value::array();
  for (const fs::path& doc : docs) {
    const Value rect = {{"x", 0.1}, {"y", 0.1}, {"w", 0.4}, {"h", 0.2}};
    const Value redaction = {{"page", 0}, {"rects", Value::array({rect})}, {"label", "PII"}};
    list.push_back({{"path", doc.string()}, {"redactions", redacted ? Value::array({redaction}) : Value::array()}});
  }
  return {{"job",
           {{"docs", list},
            {"bates",
             {{"enabled", true},
              {"prefix", "QM"},
              {"start", 1},
              {"digits", 6},
              {"position", "br"},
              {"size", 10},
              {"margin", 18}}},
            {"out_dir", out_dir},
            {"name_by_bates", true},
            {"dpi", 100}}}};
}

TEST_F(ConcurrentCommands, EveryCallAnsweredOnceAndStateConsistent) {
  const std::size_t made = send("sample_pdf", Value::object());
  ASSERT_TRUE(ledger_->wait_all(std::chrono::seconds(60)));
  const fs::path sample = answer_json(made).get<std::string>();

  // Different files with the same two pages, so that the engine holds several documents.
  std::vector<fs::path> docs;
  for (int i = 0; i < 4; ++i) {
    docs.push_back(sandbox_.dir().path() / ("doc " + std::to_string(i) + ".pdf"));
    fs::copy_file(sample, docs.back());
  }
  const std::vector<fs::path> books = book_pieces(sandbox_.dir().path(), kBooks, kBookPages);
  const fs::path roots[2] = {sandbox_.dir().path() / "root A", sandbox_.dir().path() / "root B"};

  // The first productions start together and name their folder; the second takes the output
  // folder in force, which the store commands keep switching.
  const fs::path out = sandbox_.dir().path() / "out";
  const std::size_t first = send("produce", job(docs, out.string()));
  std::vector<std::size_t> book_productions;
  auto book_wave = [&] {
    for (const fs::path& b : books) book_productions.push_back(send("produce", job({b}, out.string(), false)));
  };
  book_wave();
  std::size_t second = 0;
  auto all_answered = [&] {
    for (std::size_t id : book_productions) {
      if (!ledger_->answered(id)) return false;
    }
    return ledger_->answered(first) && ledger_->answered(second);
  };
  // Calls that must fail, with the start of their error text: pages past the end, a missing
  // file, and a production that cannot open its second document and so records nothing.
  const fs::path missing = sandbox_.dir().path() / "missing.pdf";
  const std::string cannot_open = "Could not open this PDF (IoError(";
  std::map<std::size_t, std::string> failures;

  const std::vector<std::string> document_commands = {"page_image", "page_words", "scan"};
  const Value all_kinds = Value::array({"ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address"});
  bool last_telemetry = true;
  fs::path last_root;
  std::vector<std::string> forgotten;
  int round = 0;
  int first_done = -1;
  int second_done = -1;
  // A history list answered by a store command, with what was known when it was sent: how
  // many seeded entries were forgotten and which productions had already answered.
  struct Listing {
    std::size_t id;
    std::size_t forgotten;
    bool first_answered;
    bool second_answered;
  };
  std::vector<Listing> listings;
  auto listed = [&](std::size_t id) {
    listings.push_back(Listing{id, forgotten.size(), ledger_->answered(first), round > 8 && ledger_->answered(second)});
  };
  // Rounds go on until every production is answered, with at most 12 document calls open,
  // so the store commands are spread over the productions and the run stays short.
  for (; round < kMinRounds || !all_answered(); ++round) {
    ASSERT_LT(round, 10000) << "the productions did not finish";
    if (round == 8) second = send("produce", job({docs[1], docs[3], sample}, " "));
    for (int wave : kBookWaveRounds) {
      if (round == wave) book_wave();
    }
    if (round == 12) failures[send("produce", job({docs[0], missing}, out.string()))] = cannot_open;
    if (round % 7 == 3) failures[send("page_words", {{"path", sample.string()}, {"page", 2}})] = "PageIndexOutOfBounds";
    if (round % 7 == 5) {
      failures[send("page_image", {{"path", missing.string()}, {"page", 0}, {"width", 100}})] = cannot_open;
    }
    const fs::path& doc = round % 3 == 0 ? sample : docs[round % 4];
    const int page = round % 2;
    send("page_image", {{"path", doc.string()}, {"page", page}, {"width", 120 + 40 * (round % 5)}});
    send("page_words", {{"path", doc.string()}, {"page", page}});
    if (round % 2 == 0) {
      send("scan", {{"path", doc.string()}, {"kinds", all_kinds}, {"terms", Value::array({"Claimant"})}});
    }

    switch (round % 5) {
      case 0:
        last_telemetry = round % 10 == 0;
        send("set_settings", {{"telemetry", last_telemetry}});
        break;
      case 1:
        last_root = roots[(round / 5) % 2];
        send("set_output_root", {{"path", last_root.string()}});
        break;
      case 2:
        if (forgotten.size() < static_cast<std::size_t>(kSeeded)) {
          forgotten.push_back("/old/" + std::to_string(forgotten.size()));
          listed(send("forget_production", {{"folder", forgotten.back()}}));
        }
        break;
      case 3:
        listed(send("history", Value::object()));
        break;
      default:
        send("track", {{"event", "file_loaded"}, {"props", {{"pages", 2}}}});
        break;
    }
    ledger_->wait_open_below(12, document_commands);
    if (first_done < 0 && ledger_->answered(first)) first_done = round;
    if (round > 8 && second_done < 0 && ledger_->answered(second)) second_done = round;
  }
  ASSERT_TRUE(ledger_->wait_all(std::chrono::seconds(240))) << "calls left unanswered";

  // Every call answered exactly once, each with its kind of success or its failure.
  std::size_t images = 0;
  const std::vector<Ledger::Entry> entries = ledger_->entries();
  for (std::size_t id = 0; id < entries.size(); ++id) {
    const Ledger::Entry& e = entries[id];
    ASSERT_EQ(e.answers, 1) << e.command;
    if (auto failure = failures.find(id); failure != failures.end()) {
      EXPECT_EQ(e.kind, Kind::Error) << e.command;
      EXPECT_EQ(e.text.rfind(failure->second, 0), 0u) << e.command << ": " << e.text;
    } else if (e.command == "page_image") {
      EXPECT_EQ(e.kind, Kind::Bytes) << e.text;
      ++images;
    } else {
      EXPECT_EQ(e.kind, Kind::Json) << e.command << ": " << e.text;
      EXPECT_TRUE(json::parse(e.text).has_value()) << e.command << ": " << e.text;
    }
  }
  EXPECT_GE(images, static_cast<std::size_t>(kMinRounds));
  RecordProperty("rounds", round);
  RecordProperty("calls", static_cast<int>(entries.size()));
  RecordProperty("first_production_answered_in_round", first_done);
  RecordProperty("second_production_answered_in_round", second_done);
  EXPECT_EQ(progress_events_, 8 + 6 + static_cast<int>(book_productions.size()) * kBookPages);
  EXPECT_EQ(book_productions.size(), kBooks * (1 + std::size(kBookWaveRounds)));

  // The state file equals the state in memory.
  const State memory = app_->store()->snapshot();
  auto disk = State::parse(read_file(sandbox_.state_file()));
  ASSERT_TRUE(disk.has_value());
  EXPECT_EQ(*disk, memory);
  EXPECT_EQ(memory.telemetry, last_telemetry);
  EXPECT_EQ(memory.output_root, last_root.string());

  // Each production once in the history, as answered, with its files on disk; the forgotten
  // entries gone and the others kept.
  std::vector<std::size_t> productions = {first, second};
  productions.insert(productions.end(), book_productions.begin(), book_productions.end());
  for (std::size_t id : productions) {
    const Value answered = answer_json(id);
    ASSERT_TRUE(answered.is_object());
    const std::string folder = answered["folder"];
    const auto count = std::count_if(memory.history.begin(), memory.history.end(),
                                     [&](const Report& r) { return r.folder == folder; });
    EXPECT_EQ(count, 1) << folder;
    for (const Report& r : memory.history) {
      if (r.folder != folder) continue;
      std::string serialized;
      r.serialize(serialized);
      EXPECT_EQ(Value::parse(serialized), answered);
      EXPECT_TRUE(fs::is_regular_file(r.log)) << r.log;
      EXPECT_TRUE(fs::is_regular_file(r.redaction_log)) << r.redaction_log;
      for (const OutFile& f : r.files) EXPECT_TRUE(fs::is_regular_file(f.output)) << f.output;
    }
  }
  // Each list a store command answered holds the seeded entries not yet forgotten and every
  // production answered before it was sent (a production is recorded before it answers).
  const std::string first_folder = answer_json(first)["folder"];
  const std::string second_folder = answer_json(second)["folder"];
  for (const Listing& l : listings) {
    const Value list = answer_json(l.id);
    ASSERT_TRUE(list.is_array());
    std::size_t seeded = 0;
    int firsts = 0;
    int seconds = 0;
    for (const Value& r : list) {
      const std::string folder = r["folder"];
      if (folder.rfind("/old/", 0) == 0) {
        ++seeded;
        EXPECT_GE(std::stoul(folder.substr(5)), l.forgotten) << "a forgotten entry listed again";
      }
      firsts += folder == first_folder;
      seconds += folder == second_folder;
    }
    EXPECT_EQ(seeded, kSeeded - l.forgotten);
    EXPECT_LE(firsts, 1);
    EXPECT_LE(seconds, 1);
    if (l.first_answered) {
      EXPECT_EQ(firsts, 1);
    }
    if (l.second_answered) {
      EXPECT_EQ(seconds, 1);
    }
  }

  const fs::path second_parent = fs::path(answer_json(second)["folder"].get<std::string>()).parent_path();
  EXPECT_TRUE(second_parent == roots[0] || second_parent == roots[1]) << second_parent;
  for (int i = 0; i < kSeeded; ++i) {
    const std::string folder = "/old/" + std::to_string(i);
    const bool gone = std::find(forgotten.begin(), forgotten.end(), folder) != forgotten.end();
    const auto count = std::count_if(memory.history.begin(), memory.history.end(),
                                     [&](const Report& r) { return r.folder == folder; });
    EXPECT_EQ(count, gone ? 0 : 1) << folder;
  }
  EXPECT_EQ(memory.history.size(), static_cast<std::size_t>(kSeeded) - forgotten.size() + productions.size());
}

// Productions started at the same moment on threads of their own, before anything in this
// process has used qpdf, each copying real pages: what the libraries share between documents
// must already be made, or made under a guard every production passes, when the first of them
// makes it while the others use it.
TEST_F(ConcurrentCommands, ProductionsStartedTogetherShareNothingUnguarded) {
  constexpr int kTogether = 4;
  const std::vector<fs::path> books = book_pieces(sandbox_.dir().path(), kTogether, kBookPages);
  std::vector<Result<Report>> reports(kTogether, fail("not run"));
  std::latch start(kTogether);
  std::vector<std::thread> threads;
  for (int i = 0; i < kTogether; ++i) {
    threads.emplace_back([&, i] {
      Job job;
      job.docs = {JobDoc{books[i].string(), {}, "", ""}};
      job.bates = Bates{true, "QM", 1, 6, "", "br", 10, 18, ""};
      job.out_dir = (sandbox_.dir().path() / ("together " + std::to_string(i))).string();
      job.dpi = 72;
      start.arrive_and_wait();
      reports[i] = produce::produce_body(job, {});
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Result<Report>& report : reports) {
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->files.size(), 1u);
    EXPECT_EQ(report->files[0].pages, static_cast<std::uint32_t>(kBookPages));
  }
}

// The output documents of copied pages, written side by side from the moment the threads are
// let go, in a process that has not used qpdf before. ThreadSanitizer sees a first use of
// what qpdf shares between documents (its logger, its digests) only when two threads reach it
// at once, and only once per process; so this runs as a child of the test below, once in each
// of several fresh processes. QM_CONCURRENT_CHILD_PIECES names the folder of the pieces.
constexpr int kPiecePages = 2;
constexpr int kPieces = 6;
constexpr int kFreshProcesses = 4;

TEST(ConcurrentChild, OutputDocumentsWrittenSideBySide) {
  const char* pieces_folder = std::getenv("QM_CONCURRENT_CHILD_PIECES");
  if (pieces_folder == nullptr) GTEST_SKIP() << "runs as a child of OutputDocumentsStartedTogetherInFreshProcesses";
  std::vector<std::string> pieces;
  for (const auto& entry : fs::directory_iterator(pieces_folder)) pieces.push_back(read_file(entry.path()));
  ASSERT_EQ(pieces.size(), static_cast<std::size_t>(kPieces));
  test::TempDir spool;
  std::latch start(kPieces);
  std::vector<std::string> outputs(kPieces);
  std::vector<std::thread> threads;
  for (int i = 0; i < kPieces; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      Result<produce::OutputPdf> output = produce::OutputPdf::start(pieces[i], spool.path());
      ASSERT_TRUE(output.ok()) << output.error();
      for (int page = 0; page < kPiecePages; ++page) ASSERT_TRUE(output->add_copied_page({}).ok());
      const Result<void> done = output->write([&](std::string_view bytes) -> Result<void> {
        outputs[i].append(bytes);
        return {};
      });
      ASSERT_TRUE(done.ok()) << done.error();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& output : outputs) EXPECT_EQ(output.rfind("%PDF-", 0), 0u);
}

TEST_F(ConcurrentCommands, OutputDocumentsStartedTogetherInFreshProcesses) {
  const fs::path pieces = sandbox_.dir().path() / "pieces";
  fs::create_directories(pieces);
  book_pieces(pieces, kPieces, kPiecePages);
  const std::string command = "QM_CONCURRENT_CHILD_PIECES='" + pieces.string() + "' '" +
                              fs::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=ConcurrentChild.OutputDocumentsWrittenSideBySide 2>&1";
  for (int run = 0; run < kFreshProcesses; ++run) {
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, child)) output.append(buffer, n);
    const int status = ::pclose(child);
    EXPECT_EQ(status, 0) << "fresh process " << run << ":\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    if (status != 0) break;
  }
}

}  // namespace
}  // namespace qm
