/*
 * Tests the rating offer and the rate_app command. The fixture installs a test analytics config, a
 * sender that records each event's name, a store review address, and a bin folder alone on PATH,
 * and it clears DO_NOT_TRACK; the destructor resets all three hooks. Commands run through call, or
 * through start_call to watch an answer that arrives late. state.json is read back to see whether
 * rating_asked was saved.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "app/rating.h"
#include "app/startup.h"
#include "call_command.h"
#include "state/store.h"
#include "support/test_support.h"
#include "telemetry/analytics_config.h"
#include "telemetry/sender.h"

namespace qm::test {
namespace {

// Counts the events handed to the sender; nothing leaves the process.
class Rating : public ::testing::Test {
 protected:
  Rating() {
    set_analytics_config_for_testing(AnalyticsConfig{"collector.test", "G-TEST12345", "secret"});
    set_sender_for_testing([this](AnalyticsRequest r) {
      std::lock_guard lock(mutex_);
      // Keeps the name of the first event in the request body. The lock is needed because events()
      // may read the list while the sender runs elsewhere.
      events_.push_back((*json::parse(r.body))["events"][0]["name"]);
    });
    set_store_review_address_for_testing("ms-windows-store://review/?ProductId=9TEST");
  }
  ~Rating() override {
    set_sender_for_testing(nullptr);
    set_analytics_config_for_testing(std::nullopt);
    set_store_review_address_for_testing(std::nullopt);
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // A PATH whose only opener ends with a failure, as on a machine without a handler for
  // the store's links.
  void no_handler() {
    const std::filesystem::path gio = bin_ / "gio";
    // The script leaves an "opened" file with its arguments, then fails with status 2.
    std::ofstream(gio) << "#!/bin/sh\necho \"$@\" > '" << (bin_ / "opened").string() << "'\nexit 2\n";
    ::chmod(gio.c_str(), 0755);
  }
  bool opened() const { return std::filesystem::exists(bin_ / "opened"); }
  bool asked_on_disk() { return State::parse(read(dir_ / "state.json"))->rating_asked; }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir_;
  std::filesystem::path bin_ = dir_ / "bin";
  // Members initialise in declaration order, so the bin folder exists before PATH is set to it;
  // the flag only serves to run create_directories.
  bool made_bin_ = std::filesystem::create_directories(bin_);
  ScopedEnv path_{"PATH", bin_.string()};
  // nullopt unsets the variable, so events are sent.
  ScopedEnv dnt_{"DO_NOT_TRACK", std::nullopt};
  std::shared_ptr<Store> store_ = std::make_shared<Store>(dir_ / "state.json", State::fresh());

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST_F(Rating, DirectInstallsAreNeverOffered) {
  // Through the command path the install is treated as direct, so there is no offer before or
  // after an answer.
  EXPECT_EQ(call(store_, "rating_offer").text, "false");
  EXPECT_EQ(call(store_, "rate_app", R"({"rate":false})").text, "null");
  EXPECT_EQ(call(store_, "rating_offer").text, "false");
  EXPECT_FALSE(rating_offer(*store_, "direct"));
}

TEST_F(Rating, StoreInstallsAreOfferedUntilTheUserAnswered) {
  EXPECT_TRUE(rating_offer(*store_, "store"));
  // Declining opens nothing, sends "rate_dismissed" and saves the flag, so the offer stays off
  // after a reload from disk.
  EXPECT_EQ(call(store_, "rate_app", R"({"rate":false})").text, "null");
  EXPECT_FALSE(rating_offer(*store_, "store"));
  EXPECT_FALSE(opened());
  EXPECT_EQ(events(), (std::vector<std::string>{"rate_dismissed"}));
  // After a restart, from the saved file.
  Store restarted(dir_ / "state.json", load_state(dir_ / "state.json"));
  EXPECT_FALSE(rating_offer(restarted, "store"));
}

TEST_F(Rating, AFailedOpeningIsTheAnswerAndTheFlagStaysSaved) {
  no_handler();
  CallAnswer a = call(store_, "rate_app", R"({"rate":true})");
  EXPECT_FALSE(a.ok);
  // The opener's failure text is the command's answer, and the flag was saved anyway.
  EXPECT_EQ(a.text, "Failed to open ms-windows-store://review/?ProductId=9TEST: gio open ended with exit status 2");
  EXPECT_TRUE(opened());
  EXPECT_TRUE(asked_on_disk());
  EXPECT_EQ(events(), (std::vector<std::string>{"rate_clicked"}));
}

TEST_F(Rating, AnAcceptedOpeningAnswersNull) {
  std::ofstream(bin_ / "gio") << "#!/bin/sh\nexit 0\n";
  ::chmod((bin_ / "gio").c_str(), 0755);
  EXPECT_EQ(call(store_, "rate_app", R"({"rate":true})").text, "null");
  EXPECT_TRUE(asked_on_disk());
}

TEST_F(Rating, TheAnswerComesFromTheOpenerAfterTheCommandHasReturned) {
  // An opener that keeps running until the test lets it end.
  const std::filesystem::path started = bin_ / "started", release = bin_ / "release";
  // The script restores a usual PATH so that sleep can be found; it waits for the release file for
  // at most 600 × 0.05 s = 30 s.
  std::ofstream(bin_ / "gio") << "#!/bin/sh\nPATH=/usr/bin:/bin\n: > '" << started.string() << "'\n"
                              << "i=0; while [ ! -e '" << release.string() << "' ] && [ $i -lt 600 ]; do "
                              << "sleep 0.05; i=$((i+1)); done\nexit 0\n";
  ::chmod((bin_ / "gio").c_str(), 0755);
  PendingCall pending = start_call(store_, "rate_app", R"({"rate":true})");
  // The command has returned to the thread that delivers commands while the opener still runs.
  EXPECT_FALSE(pending.answer().has_value());
  EXPECT_TRUE(asked_on_disk());
  EXPECT_EQ(call(store_, "settings").ok, true);
  std::ofstream(release) << "";
  EXPECT_EQ(pending.wait().text, "null");
  EXPECT_TRUE(std::filesystem::exists(started));
}

TEST_F(Rating, WithoutAReviewAddressTheAnswerIsAnErrorAndTheFlagIsSet) {
  // An empty review address means no opener is started, yet the answer is an error and the flag is
  // still saved.
  set_store_review_address_for_testing("");
  no_handler();
  CallAnswer a = call(store_, "rate_app", R"({"rate":true})");
  EXPECT_FALSE(a.ok);
  EXPECT_FALSE(opened());
  EXPECT_TRUE(asked_on_disk());
}

TEST_F(Rating, ARateThatIsNoBooleanChangesNothing) {
  CallAnswer a = call(store_, "rate_app", R"({"rate":1})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "invalid args `rate` for command `rate_app`: invalid type: integer `1`, expected a boolean");
  // Bad arguments change no state, write no state file and send no event.
  EXPECT_FALSE(store_->snapshot().rating_asked);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state.json"));
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace qm::test
