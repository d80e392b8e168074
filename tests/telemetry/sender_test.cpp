/*
 * Exercises the real sending path against LoopbackServer instances: send_analytics posting a body
 * and choosing a proxy, the order in which proxy variables are read, and track_event running its
 * request on a sender thread. NoProxyEnv clears every proxy variable for each test. The
 * TrackEventSending fixture points the analytics config at a server and, on teardown, waits for
 * live_senders() to reach zero before resetting the config. ConnectAttempts counts connects to a
 * refusing port to show that a refused request is not tried again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "state/store.h"
#include "support/test_support.h"
#include "telemetry/analytics_config.h"
#include "telemetry/connect_attempts.h"
#include "telemetry/loopback_server.h"
#include "telemetry/sender.h"
#include "telemetry/usage.h"

namespace qm::test {
namespace {

// Every proxy variable cleared, so the loopback requests go straight to the test server.
class NoProxyEnv {
  // Both spellings of each name are unset, since the tests below show either one being read.
  ScopedEnv e1_{"ALL_PROXY", std::nullopt}, e2_{"all_proxy", std::nullopt}, e3_{"HTTPS_PROXY", std::nullopt},
      e4_{"https_proxy", std::nullopt}, e5_{"HTTP_PROXY", std::nullopt}, e6_{"http_proxy", std::nullopt},
      e7_{"NO_PROXY", std::nullopt}, e8_{"no_proxy", std::nullopt};
};

// Waits until no sender thread is left, so none outlives its test.
bool senders_end(std::chrono::seconds limit) {
  // Polls every 20 ms; false means a sender thread was still running when the limit passed.
  auto until = std::chrono::steady_clock::now() + limit;
  while (live_senders() != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(SendAnalytics, PostsTheBodyWithTheContentType) {
  NoProxyEnv env;
  LoopbackServer server;
  const std::string body = "{\n  \"client_id\": \"x\"\n}";
  send_analytics(AnalyticsRequest{server.base() + "/mp/collect?measurement_id=G-1&api_secret=S", body});
  auto got = server.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/mp/collect?measurement_id=G-1&api_secret=S");
  EXPECT_EQ(got[0].headers["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(got[0].body, body);
}

TEST(SendAnalytics, AnHttpsEndpointGoesThroughTheProxyNamedByTheEnvironment) {
  NoProxyEnv env;
  LoopbackServer proxy;
  ScopedEnv via("HTTPS_PROXY", proxy.base());
  // The endpoint itself need not exist, since only the proxy is reached.
  send_analytics(AnalyticsRequest{"https://localhost:9/mp/collect?measurement_id=M&api_secret=S", "{}"});
  auto got = proxy.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  // Only the tunnel is asked for; the address with its secret stays inside the encryption.
  EXPECT_EQ(got[0].method, "CONNECT");
  EXPECT_EQ(got[0].target, "localhost:9");
}

TEST(SendAnalytics, APlainHttpEndpointIsReachedWithoutAnyProxy) {
  NoProxyEnv env;
  LoopbackServer endpoint;
  LoopbackServer proxy;
  // Every name a proxy could be taken from, and no exception for the endpoint.
  ScopedEnv all("ALL_PROXY", proxy.base()), http("HTTP_PROXY", proxy.base()), lower("http_proxy", proxy.base());
  send_analytics(AnalyticsRequest{endpoint.base() + "/mp/collect?measurement_id=M&api_secret=S", "{}"});
  auto got = endpoint.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, "/mp/collect?measurement_id=M&api_secret=S");
  // A short wait, since here an empty result is the expected one.
  EXPECT_TRUE(proxy.wait_for(1, std::chrono::milliseconds(300)).empty());
}

TEST(ProxyFromEnvironment, FirstUsableInOrder) {
  NoProxyEnv env;
  EXPECT_EQ(proxy_from_environment(), std::nullopt);
  // Each ScopedEnv stays set until the test ends, so every step adds to the ones before; the order
  // shown is ALL_PROXY or all_proxy, then HTTPS_PROXY, then http_proxy.
  ScopedEnv http("http_proxy", "http://h:1");
  EXPECT_EQ(proxy_from_environment(), "http://h:1");
  ScopedEnv https("HTTPS_PROXY", "http://s:1");
  EXPECT_EQ(proxy_from_environment(), "http://s:1");
  // An empty value is passed over, so HTTPS_PROXY still wins.
  ScopedEnv all_empty("ALL_PROXY", "");
  EXPECT_EQ(proxy_from_environment(), "http://s:1");
  // all_proxy now outranks HTTPS_PROXY, and the ALL_PROXY value set next is rejected, so all_proxy
  // stays in use.
  ScopedEnv all("all_proxy", "http://a:1");
  EXPECT_EQ(proxy_from_environment(), "http://a:1");
  ScopedEnv all_bad("ALL_PROXY", "http://\xff:1");
  EXPECT_EQ(proxy_from_environment(), "http://a:1");

  // NO_PROXY is preferred over no_proxy when both are set.
  EXPECT_EQ(no_proxy_from_environment(), std::nullopt);
  ScopedEnv lower("no_proxy", "b.test");
  EXPECT_EQ(no_proxy_from_environment(), "b.test");
  ScopedEnv upper("NO_PROXY", "a.test");
  EXPECT_EQ(no_proxy_from_environment(), "a.test");
}

class TrackEventSending : public ::testing::Test {
 protected:
  // The id and secret are fixed so that the expected request target can be spelled out below.
  void point_at(const std::string& base) {
    set_analytics_config_for_testing(AnalyticsConfig{base, "G-TEST12345", "s3cr3tS3cr3tS3cr3tS3cr"});
  }
  // Waits before clearing the config so that no sender thread from this test is still running when
  // the next test starts.
  ~TrackEventSending() override {
    EXPECT_TRUE(senders_end(std::chrono::seconds(30)));
    set_analytics_config_for_testing(std::nullopt);
  }
  NoProxyEnv env_;
  ScopedEnv dnt_{"DO_NOT_TRACK", std::nullopt};
  TempDir dir_;
  // Fresh state in a temporary directory; the refused-connection test checks that this directory
  // stays empty.
  Store store_{dir_ / "state.json", State::fresh()};
};

TEST_F(TrackEventSending, AnEventReachesTheEndpointFromItsOwnThread) {
  LoopbackServer server;
  point_at(server.base());
  track_event(store_, "file_loaded", *json::parse(R"({"pages":3})"));
  auto got = server.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  // The configured base is used as given, with the measurement id and secret appended in the
  // query.
  EXPECT_EQ(got[0].target, "/mp/collect?measurement_id=G-TEST12345&api_secret=s3cr3tS3cr3tS3cr3tS3cr");
  auto body = json::parse(got[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["events"][0]["name"], "file_loaded");
  EXPECT_EQ((*body)["events"][0]["params"]["pages"], 3);
  EXPECT_EQ((*body)["non_personalized_ads"], true);
}

TEST_F(TrackEventSending, AnEndpointThatNeverAnswersDoesNotHoldTheCaller) {
  LoopbackServer server(LoopbackServer::Mode::Silent);
  point_at(server.base());
  // The caller returns before the request has even been read, and the sender's own time
  // limit ends its thread while the server still holds the connection unanswered.
  track_event(store_, "app_opened", std::nullopt);
  // The server records the request even though it never answers, so exactly one arrives.
  EXPECT_EQ(server.wait_for(1).size(), 1u);
  EXPECT_TRUE(senders_end(std::chrono::seconds(30)));
}

// A refused request is tried once and forgotten: its thread ends, nothing is written, and when
// the endpoint listens later only the next event reaches it, not the refused one again.
TEST_F(TrackEventSending, ARefusedConnectionIsDropped) {
  // Bound but not listening, so the sender's connect is refused.
  LoopbackServer server(LoopbackServer::Mode::Answer, LoopbackServer::Start::Refusing);
  point_at(server.base());
  const State before = store_.snapshot();
  {
    // Scoped so that the counter stops watching before the port starts listening below.
    ConnectAttempts attempts(server.port());
    track_event(store_, "app_opened", std::nullopt);
    ASSERT_TRUE(senders_end(std::chrono::seconds(30)));
    // A single attempt: the refused request was not retried.
    EXPECT_EQ(attempts.count(), 1);
  }
  // Neither the state nor any file changed, so nothing of the failed send was kept.
  EXPECT_EQ(store_.snapshot(), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << "something of the refused event was written";

  server.listen();
  track_event(store_, "file_loaded", std::nullopt);
  auto got = server.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  auto body = json::parse(got[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["events"][0]["name"], "file_loaded");
  // Asking for two with a short wait shows the refused event does not follow the new one.
  EXPECT_EQ(server.wait_for(2, std::chrono::milliseconds(500)).size(), 1u) << "the refused event came again";
}

TEST_F(TrackEventSending, SwitchedOffStartsNoThread) {
  LoopbackServer server;
  point_at(server.base());
  // With telemetry off in the state, track_event starts no sender, so live_senders() is zero at
  // once.
  store_.lock()->telemetry = false;
  track_event(store_, "app_opened", std::nullopt);
  EXPECT_EQ(live_senders(), 0);
  EXPECT_TRUE(server.wait_for(1, std::chrono::milliseconds(300)).empty());
}

}  // namespace
}  // namespace qm::test
