// The location split calls against the local backend over real TLS: the one request routine
// with what it returns and raises, the split configuration and intent kept by the backend,
// the intent's carry-over repeat and its event, and the split home.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/services/split_intent/split_home.h"
#include "app/services/split_intent/split_intent.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::SplitRoutes;

// Runs the split calls to completion by pumping their futures, while the server records the
// requests and the log capture collects the events. The helpers turn these three sources into
// plain values, so a test can compare what was returned, what was sent and what was reported.
class LocationSplitTlsTest : public testing::RefreshingTlsTest {
 protected:
  // Captured anew at each call, so it belongs to the account signed in at that moment and not to
  // the one from the start of the test.
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  static CurrencyTest always() {
    return [] { return true; };
  }

  // The reply, or the error's type and text as "Type: text".
  struct Outcome {
    std::optional<json::Json> reply;
    // Stays empty on success. The status and code below are filled only for a
    // SplitRequestRejected.
    std::string error;
    std::optional<int> status;
    std::optional<std::string> code;
  };
  Outcome request(std::string suffix, LocationSplitOptions options = {}, CurrencyTest test = always()) {
    toolkit::async::Future<json::Json> f =
        locationSplitRequest(std::move(suffix), scope(), std::move(test), std::move(options)).future();
    EXPECT_TRUE(pump(f));
    Outcome outcome;
    // Reading the value rethrows what the call raised. The rejection has to be caught first: the
    // wider handler would also match it and lose its status and code.
    try {
      outcome.reply = f.value();
    } catch (const SplitRequestRejected& e) {
      outcome.error = "SplitRequestRejected: " + e.message();
      outcome.status = e.status();
      outcome.code = e.code();
    } catch (const toolkit::async::AppException& e) {
      outcome.error = e.typeName() + ": " + e.message();
    }
    return outcome;
  }
  bool saveIntent(bool homeDirect, SplitIntentOptions options = {}, CurrencyTest test = always()) {
    toolkit::async::Future<bool> f = setSplitIntent(scope(), homeDirect, std::move(test), std::move(options)).future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  // Events are read back from formatted log lines such as "home_direct=true rules=2 ok=true", so
  // the checks depend on that text and on the order of the properties.
  std::vector<std::string> intentEvents() const {
    std::vector<std::string> events;
    for (const std::string& line : logs.formatted()) {
      if (line.find("split_intent_saved") != std::string::npos) events.push_back(line);
    }
    return events;
  }
  // A body that does not parse becomes null, so comparing it with an expected object fails instead
  // of throwing.
  json::Json bodyOf(const korvel::testing::backend::ReceivedRequest& r) {
    auto parsed = json::parse(r.body);
    return parsed ? parsed.value() : json::Json();
  }
  // The method is checked as well as the route, because the split home is read from the same route
  // with GET.
  std::vector<korvel::testing::backend::ReceivedRequest> intentPosts() {
    std::vector<korvel::testing::backend::ReceivedRequest> posts;
    for (const auto& r : server->requests()) {
      if (r.method == "POST" && r.route == "/split-tunneling/intent") posts.push_back(r);
    }
    return posts;
  }
  SplitRoutes& routes() { return server->serviceApi().module<SplitRoutes>(); }

  log::ScopedLogCapture logs;
};

TEST_F(LocationSplitTlsTest, TheConfigurationSavedIsWhatTheNextReadAnswers) {
  Outcome empty = request("");
  ASSERT_TRUE(empty.reply) << empty.error;
  EXPECT_EQ((*empty.reply)["status"], "success") << "the whole reply";
  EXPECT_TRUE((*empty.reply)["data"]["rules"].empty());
  EXPECT_EQ(server->requests().back().method, "GET");

  const json::Json config = {{"entry_service_id", "1001"},
                             {"others", "direct"},
                             {"rules", {{{"preset_id", "streaming"}, {"destination", "1002"}}}}};
  Outcome saved = request("", {.body = config});
  ASSERT_TRUE(saved.reply) << saved.error;
  EXPECT_EQ(server->requests().back().method, "PUT") << "a body without a method is a PUT";
  EXPECT_EQ(bodyOf(server->requests().back()), config);

  Outcome read = request("");
  ASSERT_TRUE(read.reply) << read.error;
  // The backend adds the revision itself. It is checked on this copy and then erased, since the
  // configuration that was sent has none and the comparison would fail.
  json::Json stored = (*read.reply)["data"];
  EXPECT_EQ(stored["revision"], 1) << "every save raises the revision";
  stored.erase("revision");
  EXPECT_EQ(stored, config);

  Outcome presets = request("/presets");
  ASSERT_TRUE(presets.reply) << presets.error;
  EXPECT_EQ((*presets.reply)["data"][0]["id"], "streaming");
}

TEST_F(LocationSplitTlsTest, RepliesThatAreNotASuccessAreRaisedWithTheirTexts) {
  // One row per canned answer of the presets route. An empty error means that a reply is expected.
  // For the error envelope in a 200, rejectedStatus stays empty, because the body failed the call
  // and not the HTTP status.
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string error;
    std::optional<int> rejectedStatus;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {"a 201 success", 201, R"({"status":"success","data":{}})", "", std::nullopt, std::nullopt},
      {"an error envelope in a 200", 200, R"({"status":"error","message":"x"})",
       "StateError: Invalid split tunneling response", std::nullopt, std::nullopt},
      {"a refusal with code and message", 409, R"({"status":"error","error_code":"split_busy","message":"Busy"})",
       "SplitRequestRejected: Busy", 409, "split_busy"},
      {"a refusal that is no object", 409, R"(["busy"])", "SplitRequestRejected: Routing unavailable", 409,
       std::nullopt},
  };
  for (const Case& c : cases) {
    server->setRoute("GET", "/split-tunneling/presets", c.body, c.status);
    Outcome outcome = request("/presets");
    EXPECT_EQ(outcome.error, c.error) << c.what;
    EXPECT_EQ(outcome.reply.has_value(), c.error.empty()) << c.what;
    EXPECT_EQ(outcome.status, c.rejectedStatus) << c.what;
    EXPECT_EQ(outcome.code, c.code) << c.what;
  }
}

TEST_F(LocationSplitTlsTest, TheCallersTestIsStrictAndChecked) {
  // Starts from an empty request list, so the last check shows that both calls were stopped before
  // anything was sent.
  server->clearRequests();
  EXPECT_EQ(request("", {}, CurrencyTest()).error, "StateError: Account request superseded") << "no test: not current";
  EXPECT_EQ(request("", {}, [] { return false; }).error, "StateError: Account request superseded");
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(LocationSplitTlsTest, A401IsRefreshedOnceAndAFailedRefreshIsRaised) {
  // The fault lasts for one request: the read gets a 401, the token is refreshed, and the repeat
  // finds the route working again.
  server->setFault("GET", "/split-tunneling", RouteFault{.status = 401, .times = 1});
  EXPECT_TRUE(request("").reply);
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);

  // The 401 forces a refresh and the 500 makes that refresh fail, so the read cannot be repeated.
  // Only the start of the error is compared below, because the rest may be the refresh's own text.
  server->setFault("GET", "/split-tunneling", RouteFault{.status = 401, .times = 1});
  server->setFault("POST", "/refresh-token", RouteFault{.status = 500, .times = 1});
  Outcome refused = request("");
  EXPECT_FALSE(refused.reply);
  // A search backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(refused.error.rfind("StateError: ", 0), 0u) << refused.error;
}

TEST_F(LocationSplitTlsTest, WithoutAnAnswerRoutingIsUnavailable) {
  // A dropped connection brings no status, so raisedFor gives a state error with the fallback text
  // instead of a rejection.
  server->setFault("GET", "/split-tunneling", RouteFault{.dropConnection = true});
  EXPECT_EQ(request("").error, "StateError: Routing unavailable");
}

TEST_F(LocationSplitTlsTest, AnIntentIsSavedWithItsEvent) {
  // DE names an exit and FR does not, which covers both shapes of a rule; the event counts both,
  // hence rules=2.
  EXPECT_TRUE(saveIntent(true, {.entryServiceId = "1001",
                                .rules = {{.country = "DE", .exitServiceId = "1002"}, {.country = "FR"}}}));
  const auto posts = intentPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(bodyOf(posts[0]).dump(),
            R"({"home_direct":true,"entry_service_id":"1001","rules":[{"country":"DE","exit_service_id":"1002"},)"
            R"({"country":"FR"}]})");
  // Looks into the backend's own state, which shows that the intent was kept and not merely
  // answered with a success.
  EXPECT_EQ(routes().savedIntent(server->serviceApi().state())["entry_service_id"], "1001");
  ASSERT_EQ(intentEvents().size(), 1u);
  EXPECT_NE(intentEvents()[0].find("home_direct=true rules=2 ok=true"), std::string::npos) << intentEvents()[0];
  // Without a repeat the key is left out of the event altogether, not written as false.
  EXPECT_EQ(intentEvents()[0].find("origin_retry"), std::string::npos);

  // Saves the opposite home_direct value, so the home read further down can tell this intent from
  // the first one.
  EXPECT_TRUE(saveIntent(false));
  EXPECT_FALSE(bodyOf(intentPosts().back()).contains("rules")) << "no rules key for an empty list";
  EXPECT_NE(intentEvents().back().find("rules=0"), std::string::npos);

  std::optional<json::Json> home;
  {
    toolkit::async::Future<std::optional<json::Json>> f = getSplitHome("de", scope(), always()).future();
    ASSERT_TRUE(pump(f));
    home = f.value();
  }
  ASSERT_TRUE(home);
  // The German name shows that the language code reached the backend and chose the reply's
  // language.
  EXPECT_EQ((*home)["data"]["home_country_name"], "Niederlande");
  EXPECT_EQ((*home)["data"]["intent"]["home_direct"], false) << "the intent saved last";
  EXPECT_EQ(server->requests().back().queryValue("lang"), "de");
}

TEST_F(LocationSplitTlsTest, ACarryOverRefusedWith400IsRepeatedOnceWithoutItsOrigin) {
  // The backend now answers a carry-over with 400, so the first post fails and the repeat, which
  // has no origin, is accepted.
  routes().setCarryoverAccepted(false);
  const NopayCarryoverSession carryover({{"X-Nopay-Session", "nps-1"}});
  EXPECT_TRUE(saveIntent(true, {.nopayCarryover = carryover, .rules = {{.country = "DE"}}}));
  const auto posts = intentPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(bodyOf(posts[0])["origin"], "nopay_carryover");
  EXPECT_EQ(posts[0].header("X-Nopay-Session"), "nps-1");
  EXPECT_FALSE(bodyOf(posts[1]).contains("origin"));
  // An empty string here stands for a header that was not sent.
  EXPECT_EQ(posts[1].header("X-Nopay-Session"), "");
  // Two posts give a single event, because the outcome is reported after the repeat and not per
  // post.
  ASSERT_EQ(intentEvents().size(), 1u);
  EXPECT_NE(intentEvents()[0].find("ok=true origin_retry=true"), std::string::npos) << intentEvents()[0];

  // Clearing resets the posts but not the captured log, so from here on posts are counted from
  // zero while the newest event is taken from the end.
  server->clearRequests();
  // The 403 takes effect although carry-overs are still refused; a 400 would have led to a second
  // post.
  server->setFault("POST", "/split-tunneling/intent", RouteFault{.status = 403, .times = 1});
  EXPECT_FALSE(saveIntent(true, {.nopayCarryover = carryover}));
  EXPECT_EQ(intentPosts().size(), 1u) << "only a 400 is repeated";
  EXPECT_NE(intentEvents().back().find("ok=false reason=http"), std::string::npos) << intentEvents().back();
  EXPECT_EQ(intentEvents().back().find("origin_retry"), std::string::npos);

  server->clearRequests();
  // Two faulty answers cover the first post and its repeat, so a loop without a limit would show
  // up as a third post.
  server->setFault("POST", "/split-tunneling/intent", RouteFault{.status = 400, .times = 2});
  EXPECT_FALSE(saveIntent(true, {.nopayCarryover = carryover}));
  EXPECT_EQ(intentPosts().size(), 2u) << "the repeat happens at most once";
  // The event keeps origin_retry when the repeat fails too, so a failure after two posts differs
  // from one after a single post.
  EXPECT_NE(intentEvents().back().find("ok=false reason=http origin_retry=true"), std::string::npos)
      << intentEvents().back();

  server->clearRequests();
  // The fault covers a single request, so an unwanted repeat would be accepted and turn the result
  // into true.
  server->setFault("POST", "/split-tunneling/intent", RouteFault{.status = 400, .times = 1});
  EXPECT_FALSE(saveIntent(true));
  EXPECT_EQ(intentPosts().size(), 1u) << "without a carry-over a 400 is final";
}

TEST_F(LocationSplitTlsTest, AnAccountSwitchWhileTheIntentTravelsGivesFalseAndNoEvent) {
  // The delay holds the answer back, which leaves time to switch the account while the post is
  // open.
  server->setFault("POST", "/split-tunneling/intent", RouteFault{.delay = std::chrono::milliseconds(300)});
  toolkit::async::Future<bool> pending = setSplitIntent(scope(), true, always()).future();
  // Waits until the server has the post. Switching earlier could stop the call before it was sent,
  // and the test would no longer cover an answer that comes too late.
  ASSERT_TRUE(pumpUntil([&] { return intentPosts().size() == 1; }));
  // Puts another account's tokens in place, which makes the scope captured for the pending save
  // outdated.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(pending));
  EXPECT_FALSE(pending.value());
  EXPECT_TRUE(intentEvents().empty());

  // This scope is captured after the switch and is current, so the caller's false test alone makes
  // the read superseded.
  toolkit::async::Future<std::optional<json::Json>> home = getSplitHome("en", scope(), [] { return false; }).future();
  ASSERT_TRUE(pump(home));
  EXPECT_EQ(home.value(), std::nullopt) << "a superseded read gives none";
}

}  // namespace
}  // namespace korvel::app
