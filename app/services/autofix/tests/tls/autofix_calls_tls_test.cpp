// The autofix calls against the local backend over real TLS: a fix started, polled, applied
// and reported to its end; a running fix handed back on a second start; the failures mapped
// to their codes; the one refresh and repeat after a 401; a changed account; and the
// feedback's two sends at most.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/autofix/autofix_calls.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/autofix_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::AutofixRoutes;
using korvel::testing::backend::AutofixScript;
using korvel::testing::backend::RouteFault;

constexpr const char* kService = "1002";
// The route under which the server counts requests and sets faults; a fix id, and then apply or
// feedback, is appended to it.
const std::string kStartRoute = std::string("/services/") + kService + "/autofix";

// Gives each test a server scripted for one service. started() and ready() bring a fix to the
// state a test begins from, and routes() shows what the server really kept.
class AutofixCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    // The script below needs the server, so nothing more is set up when the base fixture is not
    // active.
    if (!active) return;
    // Request ids on the wire, so that the client's own replays can be told from new sends.
    MyAPI::hooks().requestStarted = [](const toolkit::http::RequestOptionsPtr& o) { ClientDiagnostics::requestStarted(o); };
    routes().script(kService, session());
  }
  // One poll of a running check, then its solutions: a protocol change, a move to another
  // location and an existing split route; the location move's apply says to switch locally.
  static AutofixScript session() {
    // The polls are answered in order: the first finds the check running, the second finds it
    // ready. One alternative has a kind the client does not know, to show that it is dropped
    // without losing the other.
    AutofixScript s;
    s.polls = {
        {.state = {{"status", "running"}, {"steps", json::Json::array({{{"key", "node"}, {"state", "running"}}})}}},
        {.state = {{"status", "ready"},
                   {"steps", json::Json::array({{{"key", "node"}, {"state", "fail"}}})},
                   {"solution", {{"kind", "protocol"}, {"protocol", "wireguard"}, {"reason", "protocol_blocked"}}},
                   {"alternatives", json::Json::array({{{"kind", "change_location"}, {"target", {{"region", "de-fra"}}}},
                                                       {{"kind", "bogus"}}})}}},
    };
    // The key is the choice that gets applied: 0 is the main solution and 1 the first alternative,
    // here the location move.
    s.applies[1] = {.next = "local_protocol"};
    return s;
  }
  void TearDown() override {
    ClientDiagnostics::reset();
    RefreshingTlsTest::TearDown();
  }
  // Captured anew for each call, because an answer is checked against the account that was signed
  // in when the call was made.
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  AutofixRoutes& routes() { return server->serviceApi().module<AutofixRoutes>(); }
  // Returns an empty id when the start fails. A fatal assertion cannot be used in a function that
  // returns a value, so the caller goes on, and its next call with the empty id is refused.
  std::string started() {
    DataOrFailure<AutofixStarted> fix = wait(startAutofix({.serviceId = kService, .accountScope = scope()}));
    EXPECT_TRUE(fix.isSuccess()) << fix.message().value_or("");
    return fix.isSuccess() ? fix.data()->fixId : std::string();
  }
  // A started fix polled until it offers its solutions.
  std::string ready() {
    const std::string id = started();
    // Two polls, because the script turns ready on the second; their answers are not needed.
    for (int poll = 0; poll < 2; ++poll) wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
    return id;
  }
};

TEST_F(AutofixCallsTlsTest, AFixIsFollowedToItsEnd) {
  const json::Json device{{"platform", "windows"}, {"app_version", "1.4.0"}, {"network_type", "wifi"},
                          {"protocols", json::Json::array()}, {"probes", json::Json::array({{{"region", "eu"}, {"ok", true}, {"rtt_ms", 42}}})}};
  DataOrFailure<AutofixStarted> fix = wait(
      startAutofix({.serviceId = kService, .accountScope = scope(), .attemptId = "att-1", .device = device}));
  ASSERT_TRUE(fix.isSuccess()) << fix.message().value_or("");
  const std::string id = fix.data()->fixId;
  EXPECT_EQ(fix.data()->status, AutofixStatus::running);
  // Read from the server's own state, so the checks below see what arrived and not what the client
  // believes it sent.
  const json::Json kept = routes().fix(server->serviceApi().state(), id);
  EXPECT_EQ(kept["source"], "app");
  EXPECT_EQ(kept["device"], device) << "the report goes as it was written";
  EXPECT_EQ(kept["attempt_ids"][0], "att-1");

  DataOrFailure<AutofixState> state = wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
  ASSERT_TRUE(state.isSuccess()) << state.message().value_or("");
  EXPECT_EQ(state.data()->status, AutofixStatus::running);
  EXPECT_EQ(state.data()->serviceId, kService);
  // Asserted before the step is dereferenced, since a step the answer lacks would give nothing to
  // read.
  ASSERT_TRUE(state.data()->step(AutofixStepKey::node));
  EXPECT_EQ(state.data()->step(AutofixStepKey::node)->state, AutofixStepState::running);
  EXPECT_FALSE(state.data()->solution);

  state = wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
  ASSERT_TRUE(state.isSuccess()) << state.message().value_or("");
  EXPECT_EQ(state.data()->status, AutofixStatus::ready);
  ASSERT_TRUE(state.data()->solution.has_value());
  EXPECT_EQ(state.data()->solution->kind, AutofixKind::protocol);
  EXPECT_EQ(state.data()->solution->reason, AutofixReason::protocolBlocked);
  ASSERT_EQ(state.data()->alternatives.size(), 1u) << "the unknown kind is dropped";
  EXPECT_EQ(state.data()->alternatives[0].kind, AutofixKind::changeLocation);
  EXPECT_EQ(state.data()->alternatives[0].position, 1);

  // The alternative's position is sent, not its index in the list: position 1 reaches the scripted
  // answer local_protocol, while index 0 would choose the main solution.
  DataOrFailure<AutofixApplyResult> applied = wait(applyAutofix(
      {.serviceId = kService, .fixId = id, .choice = state.data()->alternatives[0].position, .accountScope = scope()}));
  ASSERT_TRUE(applied.isSuccess()) << applied.message().value_or("");
  EXPECT_EQ(applied.data()->next, AutofixNext::localProtocol);
  EXPECT_EQ(routes().fix(server->serviceApi().state(), id)["choice"], 1);

  // The result is not looked at; that the feedback arrived is checked on the server.
  wait(autofixFeedback({.serviceId = kService, .fixId = id, .accountScope = scope(), .outcome = "alive"}));
  EXPECT_EQ(routes().fix(server->serviceApi().state(), id)["feedback"], json::Json::array({"alive"}));
}

TEST_F(AutofixCallsTlsTest, ASecondStartGetsTheRunningFix) {
  const std::string first = started();
  DataOrFailure<AutofixStarted> again = wait(startAutofix({.serviceId = kService, .accountScope = scope()}));
  ASSERT_TRUE(again.isSuccess()) << again.message().value_or("");
  EXPECT_EQ(again.data()->fixId, first);

  // The status alone does not make a start succeed: this single 409 brings no fix id, so the call
  // ends with the general message.
  server->setFault("POST", kStartRoute, RouteFault{.status = 409, .times = 1});
  DataOrFailure<AutofixStarted> unreadable = wait(startAutofix({.serviceId = kService, .accountScope = scope()}));
  EXPECT_FALSE(unreadable.isSuccess()) << "a 409 without a running fix";
  EXPECT_EQ(unreadable.message(), std::optional<std::string>(MyAPI::tr("unexpected_error")));
}

TEST_F(AutofixCallsTlsTest, FailuresCarryTheirCodesAndDelays) {
  struct Case {
    const char* what;
    json::Json retryAfter;
    std::optional<int> details;
  };
  // The delay may come as a number or as digits in a text, and both end as the int 30. With null
  // the failure keeps its code but has no delay.
  for (const Case& c : std::vector<Case>{{"number", 30, 30}, {"digits", "30", 30}, {"none", nullptr, std::nullopt}}) {
    routes().limitNextStart(c.retryAfter);
    DataOrFailure<AutofixStarted> limited = wait(startAutofix({.serviceId = kService, .accountScope = scope()}));
    EXPECT_EQ(limited.code(), std::optional<std::string>("autofix_too_often")) << c.what;
    EXPECT_EQ(limited.message(), std::optional<std::string>(MyAPI::tr("unexpected_error"))) << c.what;
    // The pointer form of any_cast gives null when the details hold no int, where the reference
    // form would throw.
    const int* delay = std::any_cast<int>(&limited.details());
    EXPECT_EQ(delay ? std::optional<int>(*delay) : std::nullopt, c.details) << c.what;
  }

  const std::string id = started();
  // The refusal code differs from the expected one on purpose, to show that the status decides
  // here. The fault lasts for one request, so the polls below reach the fix again.
  server->setFault("GET", kStartRoute + "/" + id,
                   RouteFault{.status = 404, .refusalCode = "something_else", .times = 1});
  DataOrFailure<AutofixState> gone = wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
  EXPECT_EQ(gone.code(), std::optional<std::string>("autofix_unavailable")) << "404 whatever the body says";

  // Once it offers its solutions, one is applied; a second apply finds it no longer ready.
  wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
  wait(getAutofix({.serviceId = kService, .fixId = id, .accountScope = scope()}));
  ASSERT_TRUE(wait(applyAutofix({.serviceId = kService, .fixId = id, .choice = 0, .accountScope = scope()})).isSuccess());
  DataOrFailure<AutofixApplyResult> again =
      wait(applyAutofix({.serviceId = kService, .fixId = id, .choice = 0, .accountScope = scope()}));
  EXPECT_EQ(again.code(), std::optional<std::string>("autofix_not_ready")) << "the server's own code";

  // Forgets the requests made so far, so that the check for an empty list speaks of the refused
  // ids alone.
  server->clearRequests();
  // The id becomes part of the request's path, where "../x" or "a/b" would lead to another route
  // and an empty one would name no fix.
  for (const char* bad : {"../x", "a/b", ""}) {
    DataOrFailure<AutofixState> refused = wait(getAutofix({.serviceId = kService, .fixId = bad, .accountScope = scope()}));
    EXPECT_FALSE(refused.isSuccess()) << bad;
  }
  DataOrFailure<AutofixStarted> empty = wait(startAutofix({.serviceId = "", .accountScope = scope()}));
  EXPECT_EQ(empty.message(), std::optional<std::string>("service_id is required"));
  EXPECT_TRUE(server->requests().empty()) << "refused ids send nothing";
}

TEST_F(AutofixCallsTlsTest, A401IsRefreshedOnceAndRepeatedOnce) {
  // One 401, then normal answers: the call is sent, the token refreshed and the call sent again,
  // which makes two starts and one refresh.
  server->setFault("POST", kStartRoute, RouteFault{.status = 401, .times = 1});
  DataOrFailure<AutofixStarted> fix = wait(startAutofix({.serviceId = kService, .accountScope = scope()}));
  EXPECT_TRUE(fix.isSuccess()) << fix.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("POST", kStartRoute), 2u);

  server->clearRequests();
  // This fault has no limit on its uses, so the repeat meets a 401 as well. The call must then
  // fail rather than refresh again; the counts were cleared above, so the single refresh is this
  // call's own.
  server->setFault("POST", "/services/1003/autofix", RouteFault{.status = 401});
  DataOrFailure<AutofixStarted> refused = wait(startAutofix({.serviceId = "1003", .accountScope = scope()}));
  server->clearFaults();
  EXPECT_FALSE(refused.isSuccess());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u) << "one refresh only";
}

TEST_F(AutofixCallsTlsTest, AChangedAccountGivesAccountChangedEvenAfterAnAnswer) {
  const std::string id = ready();
  const std::string route = kStartRoute + "/" + id + "/apply";
  // The delay keeps the request open long enough for the account to change before the answer
  // arrives.
  server->setFault("POST", route, RouteFault{.delay = std::chrono::milliseconds(300), .times = 1});
  toolkit::async::Future<DataOrFailure<AutofixApplyResult>> pending =
      applyAutofix({.serviceId = kService, .fixId = id, .choice = 0, .accountScope = scope()}).future();
  // Waits until the server has the request, so the change happens in flight; changed earlier, the
  // test would not cover an answer that comes back for the former account.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("POST", route) >= 1; }));
  // Signs in another account while the apply is pending. The server still answers, but the caller
  // must get account_changed and not a result that belongs to the account before.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>("account_changed"));
}

TEST_F(AutofixCallsTlsTest, FeedbackIsSentAtMostTwice) {
  const std::string id = started();
  const std::string route = kStartRoute + "/" + id + "/feedback";
  struct Case {
    const char* what;
    RouteFault fault;
    std::size_t sends;
  };
  // A send is one request id: the client's own replay of a request on another base keeps it.
  auto sends = [&] {
    std::set<std::string> ids;
    // A set keeps equal ids once, so three requests of which two share an id count as two sends.
    // The header is there because SetUp installed the request hook.
    for (const auto& r : server->requests()) {
      if (r.route == route) ids.insert(r.header("X-Client-Request-ID"));
    }
    return ids.size();
  };
  // With the connection dropped every time, the second send is the last. A 503 is worth one more
  // try, while a 400 is a final answer and is not sent again.
  const std::vector<Case> cases{
      {"no answer twice", RouteFault{.dropConnection = true}, 2},
      {"a server error, then taken", RouteFault{.status = 503, .times = 1}, 2},
      {"refused", RouteFault{.status = 400, .times = 1}, 1},
  };
  for (const Case& c : cases) {
    // Each row counts from zero, and its fault is removed after the wait so that it cannot reach
    // into the next row.
    server->clearRequests();
    server->setFault("POST", route, c.fault);
    wait(autofixFeedback({.serviceId = kService, .fixId = id, .accountScope = scope(), .outcome = "dead"}));
    server->clearFaults();
    EXPECT_EQ(sends(), c.sends) << c.what;
  }
}

}  // namespace
}  // namespace korvel::app
