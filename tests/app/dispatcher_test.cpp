/*
 * Tests Dispatcher routing with five commands built in test_dispatcher. Each CommandSpec gives
 * either a store handler, which receives the managed Store, or a document handler, which runs its
 * work through Runtime's blocking pool. send dispatches one message whose Responder writes into a
 * RecordingSink, answers untaken messages itself with not_found_text, and waits for the first
 * recorded answer. The cases check name matching, a missing store, exact argument error texts,
 * failures inside tasks, many concurrent commands and a Responder that answers once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "app/args.h"
#include "app/dispatcher.h"
#include "app/runtime.h"
#include "state/store.h"
#include "support/test_support.h"

namespace qm {
namespace {

// Records every answer; counts them so a second answer would show.
class RecordingSink : public ReplySink {
 public:
  // Each answer form gets a prefix so tests compare one string; bytes are recorded only by their
  // size.
  void json(std::string text) override { record("ok:" + text); }
  void bytes(Bytes data) override { record("bytes:" + std::to_string(data.size())); }
  void error(std::string text) override { record("err:" + text); }

  // Blocks until at least one answer has arrived, then returns the latest one.
  std::string wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return count_ > 0; });
    return last_;
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  // The waiters are notified after the lock is released, so the woken thread does not wait on the
  // mutex again.
  void record(std::string s) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_ = std::move(s);
      ++count_;
    }
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  std::string last_;
  int count_ = 0;
};

Dispatcher test_dispatcher() {
  std::vector<CommandSpec> commands;
  // The store handler returns on an argument error before it touches the store, which is why a bad
  // value leaves the flag unchanged.
  commands.push_back({"set_flag",
                      [](CommandMessage& msg, Store& store) {
                        auto flag = arg_bool(msg, "telemetry");
                        if (!flag.ok()) return msg.reply.error(flag.error());
                        store.lock()->telemetry = *flag;
                        msg.reply.null();
                      },
                      nullptr});
  commands.push_back({"typed",
                      [](CommandMessage& msg, Store&) {
                        // Arguments are decoded in order page, width, kinds, props, and the first
                        // failure is the answer. For example, {} reports the missing page and
                        // never reaches width.
                        auto page = arg_u16(msg, "page");
                        if (!page.ok()) return msg.reply.error(page.error());
                        auto width = arg_i32(msg, "width");
                        if (!width.ok()) return msg.reply.error(width.error());
                        auto kinds = arg_strings(msg, "kinds");
                        if (!kinds.ok()) return msg.reply.error(kinds.error());
                        auto props = arg_optional_map(msg, "props");
                        if (!props.ok()) return msg.reply.error(props.error());
                        // Answers "page/width/number of kinds/props or none", so each decoded
                        // value shows in one string.
                        msg.reply.text(std::to_string(*page) + "/" + std::to_string(*width) + "/" +
                                       std::to_string(kinds->size()) + "/" + (props->has_value() ? "props" : "none"));
                      },
                      nullptr});
  commands.push_back({"doc_echo", nullptr, [](CommandMessage& msg) {
                        auto path = arg_string(msg, "path");
                        if (!path.ok()) return msg.reply.error(path.error());
                        // run_blocking hands back the task's return value, here the path with "!"
                        // appended.
                        std::string out = Runtime::global().run_blocking([p = *path] { return p + "!"; });
                        msg.reply.text(out);
                      }});
  commands.push_back({"doc_throws", nullptr, [](CommandMessage& msg) {
                        // An exception thrown inside the task becomes a "task ... panicked with
                        // message" error answer.
                        Runtime::global().run_blocking([]() -> int { throw std::runtime_error("boom \"quoted\""); });
                        msg.reply.null();
                      }});
  // Throws a non-exception value straight from the handler; the answer then ends in " panicked"
  // with no message.
  commands.push_back({"doc_panics", nullptr, [](CommandMessage&) { throw 42; }});
  return Dispatcher(std::move(commands));
}

struct Sent {
  bool taken;
  std::string answer;
  int answers;
};

Sent send(const Dispatcher& d, std::shared_ptr<App> app, const std::string& name,
          std::variant<json::Value, Bytes> body) {
  auto sink = std::make_shared<RecordingSink>();
  CommandMessage msg{name, std::move(body), Responder(sink), app};
  // When dispatch returns false, msg has not been taken and is still usable below.
  bool taken = d.dispatch(std::move(msg));
  if (!taken) {
    // An untaken message stays with the caller, unanswered.
    EXPECT_FALSE(msg.reply.answered());
    msg.reply.error(not_found_text(msg.name));
  }
  // Waiting first means count() includes at least the answer that was just returned.
  std::string answer = sink->wait();
  return {taken, answer, sink->count()};
}

// Dereferences the parse result unchecked; used only with literal JSON text here.
json::Value js(const char* text) { return *json::parse(text); }

class DispatcherTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::shared_ptr<App> app = std::make_shared<App>();
  // A fresh state starts with telemetry on, as the argument-error test relies on.
  std::shared_ptr<Store> store = std::make_shared<Store>(dir / "state.json", State::fresh());
  Dispatcher d = test_dispatcher();
  // Registers the store so that store commands can find it through the App.
  void SetUp() override { app->manage(store); }
};

TEST_F(DispatcherTest, UnknownNamesAreLeftToTheShell) {
  // Matching is exact: case, a trailing space, a prefix and the empty name are all refused.
  for (const char* name : {"set_Flag", "set_flag ", "set_fla", ""}) {
    Sent s = send(d, app, name, js("{}"));
    EXPECT_FALSE(s.taken);
    EXPECT_EQ(s.answer, "err:Command " + std::string(name) + " not found");
  }
}

TEST_F(DispatcherTest, StoreCommandWithoutStoreAnswersNotManaged) {
  auto bare = std::make_shared<App>();
  Sent s = send(d, bare, "set_flag", js(R"({"telemetry":false})"));
  EXPECT_EQ(s.answer,
            "err:state not managed for field `store` on command `set_flag`. You must call `.manage()` before using "
            "this command");
}

TEST_F(DispatcherTest, ArgumentErrorsLeaveTheStoreUnchanged) {
  Sent s = send(d, app, "set_flag", js(R"({"telemetry":"true"})"));
  EXPECT_EQ(s.answer,
            "err:invalid args `telemetry` for command `set_flag`: invalid type: string \"true\", expected a boolean");
  EXPECT_TRUE(store->snapshot().telemetry);
  // The unknown "other" key is ignored.
  Sent ok = send(d, app, "set_flag", js(R"({"telemetry":false,"other":1})"));
  EXPECT_EQ(ok.answer, "ok:null");
  EXPECT_FALSE(store->snapshot().telemetry);
}

struct ArgCase {
  const char* name;
  std::variant<json::Value, Bytes> body;
  std::string answer;
};

// Lets gtest print a case by its name.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class ArgumentDecoding : public DispatcherTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentDecoding, AnswersTheExactText) {
  Sent s = send(d, app, "typed", GetParam().body);
  EXPECT_EQ(s.answer, GetParam().answer);
  EXPECT_EQ(s.answers, 1);
}

const std::string kPrefix = "err:invalid args `";

// The last lambda names each instance after its case. Null "props" counts as absent. 1e3 is
// refused as floating point and printed as `1000.0`. Each failing case supplies keys only up to
// the one under test, because the earlier keys decode first.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentDecoding,
    ::testing::Values(
        ArgCase{"AllGood", js(R"({"page":65535,"width":-5,"kinds":["a","b"]})"), "ok:\"65535/-5/2/none\""},
        ArgCase{"PropsNull", js(R"({"page":0,"width":0,"kinds":[],"props":null})"), "ok:\"0/0/0/none\""},
        ArgCase{"PropsObject", js(R"({"page":0,"width":0,"kinds":[],"props":{"a":[1]}})"), "ok:\"0/0/0/props\""},
        ArgCase{"PropsArray", js(R"({"page":0,"width":0,"kinds":[],"props":[1,2]})"),
                kPrefix + "props` for command `typed`: invalid type: sequence, expected a map"},
        ArgCase{"MissingKey", js("{}"), kPrefix + "page` for command `typed`: command typed missing required key page"},
        ArgCase{"BodyNotObject", js("[1]"),
                kPrefix + "page` for command `typed`: command typed missing required key page"},
        ArgCase{"BytesPayload", Bytes{1, 2, 3},
                kPrefix + "page` for command `typed`: command typed expected a value for key page but the IPC call "
                          "used a bytes payload"},
        ArgCase{"PageNegative", js(R"({"page":-1})"),
                kPrefix + "page` for command `typed`: invalid value: integer `-1`, expected u16"},
        ArgCase{"PageTooLarge", js(R"({"page":70000})"),
                kPrefix + "page` for command `typed`: invalid value: integer `70000`, expected u16"},
        ArgCase{"PageNull", js(R"({"page":null})"),
                kPrefix + "page` for command `typed`: invalid type: null, expected u16"},
        ArgCase{"WidthFraction", js(R"({"page":1,"width":812.5})"),
                kPrefix + "width` for command `typed`: invalid type: floating point `812.5`, expected i32"},
        ArgCase{"WidthWholeFraction", js(R"({"page":1,"width":1e3})"),
                kPrefix + "width` for command `typed`: invalid type: floating point `1000.0`, expected i32"},
        ArgCase{"WidthTooLarge", js(R"({"page":1,"width":2147483648})"),
                kPrefix + "width` for command `typed`: invalid value: integer `2147483648`, expected i32"},
        ArgCase{"WidthTrue", js(R"({"page":1,"width":true})"),
                kPrefix + "width` for command `typed`: invalid type: boolean `true`, expected i32"},
        ArgCase{"KindsElement", js(R"({"page":1,"width":1,"kinds":["ssn",3]})"),
                kPrefix + "kinds` for command `typed`: invalid type: integer `3`, expected a string"},
        ArgCase{"KindsNotList", js(R"({"page":1,"width":1,"kinds":{}})"),
                kPrefix + "kinds` for command `typed`: invalid type: map, expected a sequence"},
        ArgCase{"KindsString", js(R"({"page":1,"width":1,"kinds":"ssn\n"})"),
                kPrefix + "kinds` for command `typed`: invalid type: string \"ssn\\n\", expected a sequence"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DispatcherTest, DocumentCommandRunsItsWorkOnTheBlockingPool) {
  Sent s = send(d, app, "doc_echo", js(R"({"path":"a.pdf"})"));
  EXPECT_TRUE(s.taken);
  EXPECT_EQ(s.answer, "ok:\"a.pdf!\"");
}

TEST_F(DispatcherTest, DocumentCommandDoesNotNeedTheStore) {
  auto bare = std::make_shared<App>();
  EXPECT_EQ(send(d, bare, "doc_echo", js(R"({"path":"x"})")).answer, "ok:\"x!\"");
}

TEST_F(DispatcherTest, FaultsInATaskAreAnsweredOnceWithTheTaskFailureText) {
  Sent thrown = send(d, app, "doc_throws", js("{}"));
  EXPECT_TRUE(thrown.answer.starts_with("err:task ")) << thrown.answer;
  // The quotes in the thrown message come back escaped inside the quoted message.
  EXPECT_TRUE(thrown.answer.ends_with(" panicked with message \"boom \\\"quoted\\\"\"")) << thrown.answer;
  Sent bare = send(d, app, "doc_panics", js("{}"));
  EXPECT_TRUE(bare.answer.ends_with(" panicked")) << bare.answer;
  // Even a raw throw from the handler gives exactly one answer.
  EXPECT_EQ(bare.answers, 1);
}

TEST_F(DispatcherTest, ManyConcurrentDocumentCommandsAreEachAnsweredOnce) {
  std::vector<std::shared_ptr<RecordingSink>> sinks;
  // Every third message throws inside its task; the rest echo. All 200 must be taken without
  // waiting.
  for (int i = 0; i < 200; ++i) {
    auto sink = std::make_shared<RecordingSink>();
    sinks.push_back(sink);
    CommandMessage msg{i % 3 == 0 ? "doc_throws" : "doc_echo", js(R"({"path":"p"})"), Responder(sink), app};
    ASSERT_TRUE(d.dispatch(std::move(msg)));
  }
  for (auto& s : sinks) {
    s->wait();
  }
  // Checked after every sink has answered, so a late second answer would still be caught.
  for (auto& s : sinks) EXPECT_EQ(s->count(), 1);
}

TEST(Responder, DroppedWithoutAnswerStillAnswersOnce) {
  auto sink = std::make_shared<RecordingSink>();
  { Responder r(sink); }
  EXPECT_EQ(sink->count(), 1);
  Responder answered(sink);
  answered.null();
  // Only the first answer of a Responder reaches the sink, so the count rises by one to 2.
  answered.error("second");
  EXPECT_EQ(sink->count(), 2);
}

}  // namespace
}  // namespace qm
