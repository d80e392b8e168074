/*
 * Tests what track_event builds, without any network traffic: the fixture installs a capturing
 * sender through set_sender_for_testing and a fixed config, and each test reads back the captured
 * requests. It checks the exact body text and its key order, which properties are dropped or
 * converted, fixed parameters overriding like-named ones, the shared session and install id, the
 * telemetry switch, DO_NOT_TRACK, the list of allowed names, and which hosts collection_url
 * accepts.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "state/store.h"
#include "support/invoke.h"
#include "support/test_support.h"
#include "telemetry/analytics_config.h"
#include "telemetry/sender.h"
#include "telemetry/usage.h"

namespace qm::test {
namespace {

// A bare host, which collection_url turns into an https address.
const AnalyticsConfig kConfig{"collector.test", "G-TEST12345", "s3cr3tS3cr3tS3cr3tS3cr"};
// Every name that track_event sends; any other name is dropped.
const char* const kAllowed[] = {"app_opened",        "file_loaded",  "scan_completed", "production_completed",
                                "rate_prompt_shown", "rate_clicked", "rate_dismissed"};

// Requests are captured where the sender thread would start, so nothing leaves the process.
class TrackEvent : public ::testing::Test {
 protected:
  TrackEvent() {
    set_analytics_config_for_testing(kConfig);
    // Guarded by mutex_, since sent() reads the same vector from the test.
    set_sender_for_testing([this](AnalyticsRequest r) {
      std::lock_guard lock(mutex_);
      sent_.push_back(std::move(r));
    });
  }
  // Both are reset so that no later test inherits the capture or this config.
  ~TrackEvent() override {
    set_sender_for_testing(nullptr);
    set_analytics_config_for_testing(std::nullopt);
  }

  std::vector<AnalyticsRequest> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // Parameters of the single event in request i; at() throws on an index past the captured
  // requests, which fails the test.
  json::Value params(std::size_t i) { return (*json::parse(sent().at(i).body))["events"][0]["params"]; }

  void track(std::string_view name, const char* props = nullptr) {
    std::optional<json::Value> p;
    // props must be valid JSON, since the parse result is dereferenced without a check.
    if (props) p = *json::parse(props);
    track_event(store_, name, p);
  }

  TempDir dir_;
  ScopedEnv dnt_{"DO_NOT_TRACK", std::nullopt};
  Store store_{dir_ / "state.json", State::fresh()};

 private:
  std::mutex mutex_;
  std::vector<AnalyticsRequest> sent_;
};

TEST_F(TrackEvent, SendsTheFilteredPropertiesWithTheFixedParametersInByteOrder) {
  track("file_loaded", R"({"scanned":true,"pages":10})");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].url,
            "https://collector.test/mp/collect?measurement_id=G-TEST12345&api_secret=" + kConfig.api_secret);
  // Keys come out sorted by byte value, with the fixed parameters mixed in among the event's own,
  // and the true property is sent as 1.
  const std::string expected =
      "{\n"
      "  \"client_id\": \"" +
      store_.snapshot().install_id +
      "\",\n"
      "  \"events\": [\n"
      "    {\n"
      "      \"name\": \"file_loaded\",\n"
      "      \"params\": {\n"
      "        \"app_version\": \"0.1.7\",\n"
      "        \"channel\": \"direct\",\n"
      "        \"engagement_time_msec\": 1,\n"
      "        \"os\": \"linux\",\n"
      "        \"pages\": 10,\n"
      "        \"scanned\": 1,\n"
      "        \"session_id\": " +
      std::to_string(first_event_time()) +
      "\n"
      "      }\n"
      "    }\n"
      "  ],\n"
      "  \"non_personalized_ads\": true\n"
      "}";
  EXPECT_EQ(sent()[0].body, expected);
}

TEST_F(TrackEvent, DropsPropertiesThatMayNotLeaveAndKeepsTheRest) {
  // 32 characters is the longest key kept; a 33-character key is dropped.
  const std::string key32(32, 'k');
  const std::string key33(33, 'k');
  const std::string props = R"({"a-b":1,"text":"John Doe","none":null,"list":[1],"obj":{"x":1},")" + key33 +
                            R"(":1,")" + key32 + R"(":2,"":3,"off":false,"frac":2.5,"neg":-4,"é":1})";
  track("scan_completed", props.c_str());
  ASSERT_EQ(sent().size(), 1u);
  json::Value p = params(0);
  // Dropped: keys with a hyphen or a non-ASCII letter, string values, null, arrays and objects.
  for (const char* dropped : {"a-b", "text", "none", "list", "obj", "é"}) EXPECT_FALSE(p.contains(dropped)) << dropped;
  EXPECT_FALSE(p.contains(key33));
  EXPECT_EQ(p[key32], 2);
  // An empty key is kept.
  EXPECT_EQ(p[""], 3);
  // false becomes 0, just as true became 1 in the test above.
  EXPECT_EQ(p["off"], 0);
  EXPECT_EQ(p["frac"], 2.5);
  EXPECT_EQ(p["neg"], -4);
  // The five kept properties (the 32-character key, the empty key, off, frac, neg) plus the five
  // fixed parameters.
  EXPECT_EQ(p.size(), 5u + 5u);
  // The fraction appears as 2.5 in the text itself, followed by a later key, and not only as an
  // equal value after parsing.
  EXPECT_NE(sent()[0].body.find("\"frac\": 2.5,"), std::string::npos);
}

TEST_F(TrackEvent, FixedParametersReplaceLikeNamedProperties) {
  // Every fixed name is given as a property, and each is overwritten by its fixed value.
  track("production_completed", R"({"os":5,"app_version":1,"channel":2,"session_id":3,"engagement_time_msec":99})");
  ASSERT_EQ(sent().size(), 1u);
  json::Value p = params(0);
  EXPECT_EQ(p["os"], "linux");
  EXPECT_EQ(p["app_version"], "0.1.7");
  EXPECT_EQ(p["channel"], "direct");
  // session_id is first_event_time(), the same value for every event of the process.
  EXPECT_EQ(p["session_id"], first_event_time());
  EXPECT_EQ(p["engagement_time_msec"], 1);
}

TEST_F(TrackEvent, EventsOfOneProcessShareTheSessionAndTheInstallId) {
  track("app_opened");
  track("rate_prompt_shown");
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(params(0)["session_id"], params(1)["session_id"]);
  EXPECT_EQ((*json::parse(sent()[1].body))["client_id"], store_.snapshot().install_id);
}

TEST_F(TrackEvent, SwitchedOffInTheStateSendsNothingForAnyName) {
  store_.lock()->telemetry = false;
  for (const char* name : kAllowed) track(name, R"({"pages":1})");
  EXPECT_TRUE(sent().empty());
}

TEST_F(TrackEvent, DoNotTrackIsReadForEveryEvent) {
  struct Case {
    std::optional<std::string> value;
    bool sent;
  };
  // Sent only for "0", the empty string, an unset variable and the last case; "1", "true", a
  // single space and "00" suppress the event.
  const Case cases[] = {{"1", false}, {"true", false},      {" ", false},  {"0", true},
                        {"", true},   {std::nullopt, true}, {"00", false}, {"\xff", true}};
  std::size_t expected = 0;
  for (const Case& c : cases) {
    // A new ScopedEnv each round, so the value is read again for every event.
    ScopedEnv env("DO_NOT_TRACK", c.value);
    track("app_opened");
    expected += c.sent ? 1 : 0;
    EXPECT_EQ(sent().size(), expected) << "DO_NOT_TRACK=" << c.value.value_or("(unset)");
  }
}

TEST_F(TrackEvent, NamesOutsideTheAllowedListAreDropped) {
  // Matching is exact: a change of case, a trailing space or newline, a shortened name and the
  // empty name all miss.
  for (const char* name : {"App_opened", "app_opened ", "app_opene", "", "page_viewed", "file_loaded\n"}) track(name);
  EXPECT_TRUE(sent().empty());
  for (const char* name : kAllowed) track(name);
  EXPECT_EQ(sent().size(), std::size(kAllowed));
}

TEST_F(TrackEvent, WithoutACollectionHostNothingIsBuilt) {
  // Rejected hosts: empty, plain http to a non-loopback name, another scheme, and a name that
  // merely begins with a loopback address.
  for (const char* host : {"", "http://collector.example", "ftp://127.0.0.1", "http://127.0.0.1.evil.test"}) {
    set_analytics_config_for_testing(AnalyticsConfig{host, "G-TEST12345", "secret"});
    track("app_opened");
    EXPECT_TRUE(sent().empty()) << host;
  }
}

// Three runs yield two requests: the run that switches telemetry off still records its own start,
// while the run after it records nothing.
TEST_F(TrackEvent, StartUpRecordsAppOpenedUnlessSwitchedOff) {
  AppSandbox sandbox;
  ASSERT_EQ(invoke({}).status, 0);
  ASSERT_EQ(sent().size(), 1u);
  json::Value body = *json::parse(sent()[0].body);
  EXPECT_EQ(body["events"][0]["name"], "app_opened");
  const std::string install_id = body["client_id"];

  ASSERT_EQ(invoke({R"({"cmd":"set_settings","args":{"telemetry":false}})"}).status, 0);
  ASSERT_EQ(invoke({}).status, 0);
  ASSERT_EQ(sent().size(), 2u);
  // The install id is the same across runs.
  EXPECT_EQ((*json::parse(sent()[1].body))["client_id"], install_id);
}

TEST(CollectionUrl, SchemeAndHostForms) {
  struct Case {
    const char* host;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"collector.test", "https://collector.test/mp/collect?measurement_id=M&api_secret=S"},
      {"https://collector.test/", "https://collector.test/mp/collect?measurement_id=M&api_secret=S"},
      {"http://127.0.0.1:8123", "http://127.0.0.1:8123/mp/collect?measurement_id=M&api_secret=S"},
      {"http://localhost:80", "http://localhost:80/mp/collect?measurement_id=M&api_secret=S"},
      {"http://[::1]:80", "http://[::1]:80/mp/collect?measurement_id=M&api_secret=S"},
      {"", std::nullopt},
      {"http://collector.test", std::nullopt},
      {"http://127.0.0.1@collector.test", std::nullopt},
      {"http://localhost.collector.test", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(collection_url(AnalyticsConfig{c.host, "M", "S"}), c.url) << c.host;
}

TEST(AnalyticsDefaults, TheDefaultBuildHasNoCollectionHost) {
  // Skipped when the build sets a collection host, since only an empty host yields no URL.
  if (std::string_view(QM_ANALYTICS_HOST) != "") GTEST_SKIP() << "built with a collection host";
  EXPECT_EQ(collection_url(analytics_config()), std::nullopt);
}

}  // namespace
}  // namespace qm::test
