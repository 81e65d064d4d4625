#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api/api_client_steps.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_guards.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/future.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Completer;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kFallback = "https://api.korvel-backup.test/api";

http::FakeReply healthy() { return http::FakeReply::json(200, json::Json{{"status", "success"}}).after(10ms); }
http::FakeReply refused() {
  return http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket).after(5ms);
}

// A token of the account 7; `serial` tells tokens of the same account apart.
std::string accountToken(int serial) {
  const std::string claims = json::Json{{"client_id", 7}, {"n", serial}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(claims.data()), claims.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

class ApiClientStepsTest : public testing::AppLoopTest {
 protected:
  ApiClientStepsTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    fake->on("GET", kPrimary + "/health", healthy());
    fake->on("GET", kFallback + "/health", healthy());
  }
  ~ApiClientStepsTest() override {
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // Sends and settles; the answer or the failure.
  Future<http::Response> send(std::string method, const std::string& url, http::Options options = {}) {
    options.method = std::move(method);
    return settle(MyAPI::_http().request(url, {}, std::move(options)));
  }
  static http::HttpException failureOf(const Future<http::Response>& f) {
    EXPECT_TRUE(f.hasError());
    const http::HttpException* e = http::asHttpException(f.error());
    EXPECT_NE(e, nullptr);
    return e ? *e : http::HttpException(http::FailureKind::other, nullptr, "not an HTTP failure");
  }
  std::size_t sent(const std::string& method, const std::string& url) const { return fake->requestCount(method, url); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(ApiClientStepsTest, ARequestUnderAKnownBaseMovesOntoTheSelectedBaseAndFollowsNoRedirects) {
  fake->on("GET", kPrimary + "/account/info?x=1", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  Future<http::Response> f = send("GET", kFallback + "/account/info?x=1");
  ASSERT_FALSE(f.hasError());
  EXPECT_EQ(f.value().statusCode, 200);
  EXPECT_EQ(sent("GET", kPrimary + "/account/info?x=1"), 1u);
  EXPECT_EQ(sent("GET", kFallback + "/account/info?x=1"), 0u);
  EXPECT_FALSE(f.value().request->followRedirects);
  EXPECT_NE(http::extraValue<time::MonoTime>(f.value().request->extra, kSpeedClockMark), nullptr);
}

TEST_F(ApiClientStepsTest, AUrlUnderNoKnownBaseAndAPinnedRequestAreSentUnchanged) {
  fake->on("GET", "https://elsewhere.test/x", http::FakeReply::text(200, "ok"));
  EXPECT_FALSE(send("GET", "https://elsewhere.test/x").hasError());
  EXPECT_EQ(sent("GET", "https://elsewhere.test/x"), 1u);

  fake->on("GET", kFallback + "/pinned", refused());
  http::Options pinned;
  pinned.extra[kEndpointRetriedMark] = true;
  Future<http::Response> f = send("GET", kFallback + "/pinned", pinned);
  EXPECT_EQ(failureOf(f).kind(), http::FailureKind::connectionError);
  EXPECT_EQ(sent("GET", kFallback + "/pinned"), 1u);
  EXPECT_EQ(ApiEndpoint::current(), kPrimary);
}

TEST_F(ApiClientStepsTest, APostRefusedOnTheFirstBaseIsReplayedOnceOnTheNextBase) {
  fake->on("POST", kPrimary + "/items", refused());
  fake->on("POST", kFallback + "/items", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  std::vector<std::string> failedAttempts;
  MyAPI::hooks().attemptFailed = [&](const http::RequestOptionsPtr&, const http::HttpException&,
                                     const std::string& originClass) { failedAttempts.push_back(originClass); };

  Future<http::Response> f = send("POST", kPrimary + "/items");
  ASSERT_FALSE(f.hasError()) << toolkit::async::describe(f.error());
  EXPECT_EQ(sent("POST", kPrimary + "/items"), 1u);
  EXPECT_EQ(sent("POST", kFallback + "/items"), 1u);
  EXPECT_TRUE(http::extraFlag(f.value().request->extra, kEndpointRetriedMark));
  EXPECT_EQ(failedAttempts, std::vector<std::string>{"primary"});
  EXPECT_EQ(ApiEndpoint::current(), kFallback);
}

TEST_F(ApiClientStepsTest, APostAnsweredWithABadGatewayIsNotReplayedButTheSwitchStands) {
  fake->on("POST", kPrimary + "/items", http::FakeReply::text(502, "bad gateway"));
  Future<http::Response> f = send("POST", kPrimary + "/items");
  const http::HttpException e = failureOf(f);
  EXPECT_EQ(e.statusCode(), 502);
  const auto* outcome = http::extraValue<std::string>(e.requestOptions()->extra, kDiagnosticFailoverMark);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(*outcome, "not_replayable");
  EXPECT_EQ(sent("POST", kFallback + "/items"), 0u);

  fake->on("GET", kFallback + "/next", http::FakeReply::text(200, "ok"));
  EXPECT_FALSE(send("GET", kPrimary + "/next").hasError());
  EXPECT_EQ(sent("GET", kFallback + "/next"), 1u);
}

struct UnavailableCase {
  const char* name;
  json::Json body;
  bool failsOver;
};

class ServiceUnavailableTest : public ApiClientStepsTest, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(ServiceUnavailableTest, A503FailsOverOnlyWithoutAServerDecision) {
  const UnavailableCase& c = GetParam();
  fake->on("GET", kPrimary + "/list", http::FakeReply::json(503, c.body));
  fake->on("GET", kFallback + "/list", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  Future<http::Response> f = send("GET", kPrimary + "/list");
  EXPECT_EQ(!f.hasError(), c.failsOver);
  EXPECT_EQ(sent("GET", kFallback + "/list"), c.failsOver ? 1u : 0u);
  EXPECT_EQ(ApiEndpoint::current(), c.failsOver ? kFallback : kPrimary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceUnavailableTest,
    ::testing::Values(UnavailableCase{"decided", json::Json{{"status", "error"}, {"error_code", "revoked"}}, false},
                      UnavailableCase{"gateway", json::Json{{"status", "error"}}, true}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return std::string(info.param.name); });

TEST_F(ApiClientStepsTest, A503WhoseBodyNestsPastTheReadersDepthCarriesNoDecisionAndFailsOver) {
  const std::size_t depth = json::kMaxNestingDepth + 1;
  const std::string body = R"({"status":"error","error_code":"revoked","x":)" + std::string(depth, '[') +
                           std::string(depth, ']') + "}";
  fake->on("GET", kPrimary + "/list", http::FakeReply::text(503, body));
  fake->on("GET", kFallback + "/list", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  Future<http::Response> f = send("GET", kPrimary + "/list");
  EXPECT_FALSE(f.hasError());
  EXPECT_EQ(sent("GET", kFallback + "/list"), 1u);
  EXPECT_EQ(ApiEndpoint::current(), kFallback);
}

TEST_F(ApiClientStepsTest, AReplayThatFailsAgainIsNotSwitchedASecondTime) {
  fake->on("GET", kPrimary + "/list", refused());
  fake->on("GET", kFallback + "/list", refused());
  Future<http::Response> f = send("GET", kPrimary + "/list");
  EXPECT_EQ(failureOf(f).kind(), http::FailureKind::connectionError);
  EXPECT_EQ(sent("GET", kPrimary + "/list"), 1u);
  EXPECT_EQ(sent("GET", kFallback + "/list"), 1u);
  EXPECT_EQ(ApiEndpoint::current(), kFallback);
}

TEST_F(ApiClientStepsTest, NoCandidateLeftIsRecordedAndTheFirstFailureStands) {
  fake->on("GET", kFallback + "/health", refused());
  fake->on("GET", kPrimary + "/list", refused());
  // The primary is selected before its failure.
  EXPECT_EQ(await(ApiEndpoint::ready()), kPrimary);
  fake->on("GET", kPrimary + "/health", refused());
  Future<http::Response> f = send("GET", kPrimary + "/list");
  const http::HttpException e = failureOf(f);
  const auto* outcome = http::extraValue<std::string>(e.requestOptions()->extra, kDiagnosticFailoverMark);
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(*outcome, "no_candidate");
}

struct GuardCase {
  const char* name;
  bool inboxHolds;
  const char* reason;
};

class AccountGuardTest : public ApiClientStepsTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(AccountGuardTest, ARequestOfAnAccountNoLongerCurrentIsNeverSent) {
  http::Options o;
  o.extra[kAccountOwnerGuardMark] = std::function<bool()>([] { return false; });
  const bool inbox = GetParam().inboxHolds;
  o.extra[kInboxOwnerGuardMark] = std::function<bool()>([inbox] { return inbox; });
  Future<http::Response> f = send("GET", kPrimary + "/account/info", o);
  const http::HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), http::FailureKind::cancelled);
  ASSERT_NE(e.errorText(), nullptr);
  EXPECT_EQ(*e.errorText(), GetParam().reason);
  EXPECT_EQ(sent("GET", kPrimary + "/account/info"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountGuardTest,
                         ::testing::Values(GuardCase{"account", true, "account_request_superseded"},
                                           GuardCase{"inbox", false, "inbox_account_changed"}),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST_F(ApiClientStepsTest, ALateAnswerForAnAccountThatChangedIsDroppedButARefreshSuccessIsDelivered) {
  auto current = std::make_shared<bool>(true);
  fake->on("GET", kPrimary + "/account/info",
           http::FakeReply::json(200, json::Json{{"status", "success"}}).after(1s));
  fake->on("POST", kPrimary + "/refresh-token",
           http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", {{"access_token", "new"}}}}).after(1s));
  http::Options o;
  o.extra[kAccountOwnerGuardMark] = std::function<bool()>([current] { return *current; });
  Future<http::Response> info = MyAPI::_http().get(kPrimary + "/account/info", o);
  http::Options refresh = o;
  refresh.method = "POST";
  refresh.extra[kRefreshSuccessOwnerGuardMark] = std::function<bool()>([] { return true; });
  Future<http::Response> rotated = MyAPI::_http().request(kPrimary + "/refresh-token", {}, refresh);
  executor.advanceUntil([] { return false; }, 500ms);
  *current = false;
  settle(info);
  settle(rotated);
  ASSERT_TRUE(info.hasError());
  EXPECT_EQ(*http::asHttpException(info.error())->errorText(), "account_request_superseded");
  ASSERT_FALSE(rotated.hasError());
  EXPECT_EQ(rotated.value().data["data"]["access_token"], "new");
}

TEST_F(ApiClientStepsTest, ARequestDuringARefreshWaitsAtMostFourSecondsAndTakesTheNewestToken) {
  Completer<void> refresh(executor);
  MyAPI::hooks().refreshInFlight = [] { return true; };
  MyAPI::hooks().awaitInFlightRefresh = [refresh] { return refresh.future(); };
  fake->on("GET", kPrimary + "/account/info", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  fake->on("POST", kPrimary + "/refresh-token", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  http::Options o;
  o.extra[kAccountOwnerGuardMark] = std::function<bool()>([] { return true; });
  o.headers.set("Authorization", "Bearer old");
  EXPECT_EQ(await(ApiEndpoint::ready()), kPrimary);
  const time::MonoTime start = clock.now();

  // The refresh request itself never waits.
  http::Options refreshOptions = o;
  refreshOptions.method = "POST";
  EXPECT_FALSE(send("POST", kPrimary + "/refresh-token", refreshOptions).hasError());
  EXPECT_LT(clock.now() - start, 1s);

  MyAPI::accessToken = "newest";
  Future<http::Response> f = send("GET", kPrimary + "/account/info", o);
  ASSERT_FALSE(f.hasError());
  EXPECT_GE(clock.now() - start, 4s);
  EXPECT_LT(clock.now() - start, 5s);
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer newest");
}

TEST_F(ApiClientStepsTest, RequestsWaitAtTheReconnectHoldGate) {
  Completer<void> gate(executor);
  MyAPI::hooks().reconnectHoldGate = [gate](const std::string&) { return gate.future(); };
  fake->on("GET", kPrimary + "/list", http::FakeReply::text(200, "ok"));
  Future<http::Response> f = MyAPI::_http().get(kPrimary + "/list");
  executor.advanceUntil([] { return false; }, 10s);
  EXPECT_FALSE(f.isReady());
  EXPECT_EQ(sent("GET", kPrimary + "/list"), 0u);
  gate.complete();
  settle(f);
  EXPECT_FALSE(f.hasError());
}

TEST_F(ApiClientStepsTest, AHeldRequestIsReplayedOnceAfterTheHoldIsReleased) {
  Completer<void> released(executor);
  MyAPI::hooks().reconnectHoldReleased = [released] { return released.future(); };
  fake->on("POST", kPrimary + "/items", refused());
  http::Options o;
  o.extra[kReconnectHoldHeldMark] = true;
  // The replay meets the hold again; it is not replayed a second time after the hold.
  fake->setHandler([](const http::FakeRequest&) { return refused(); });
  Future<http::Response> f = MyAPI::_http().request(kPrimary + "/items", {}, [&] {
    http::Options p = o;
    p.method = "POST";
    return p;
  }());
  executor.advanceUntil([] { return false; }, 5s);
  EXPECT_FALSE(f.isReady());
  EXPECT_EQ(sent("POST", kPrimary + "/items"), 1u);
  released.complete();
  settle(f);
  ASSERT_TRUE(f.hasError());
  const http::HttpException* e = http::asHttpException(f.error());
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(http::extraFlag(e->requestOptions()->extra, kReconnectHoldRetryMark));
  EXPECT_FALSE(http::extraFlag(e->requestOptions()->extra, kReconnectHoldHeldMark));
  // One first attempt, one hold replay on the primary, one failover replay on the fallback.
  EXPECT_EQ(sent("POST", kPrimary + "/items"), 2u);
  EXPECT_EQ(sent("POST", kFallback + "/items"), 1u);
}

TEST_F(ApiClientStepsTest, AnAccountRequestAnswered401GetsOneRefreshAndOneRetryWithTheNewToken) {
  MyAPI::accessToken = accountToken(1);
  MyApiAccountClient& client = MyApiAccountClient::instance();
  int refreshes = 0;
  client.refreshHook = [&refreshes](CurrencyTest) {
    ++refreshes;
    MyAPI::accessToken = accountToken(2);
    return toolkit::async::makeReadyFuture(DataOrFailure<>());
  };
  fake->setHandler([](const http::FakeRequest& r) {
    return r.headers.value("Authorization") == "Bearer " + accountToken(2)
               ? http::FakeReply::json(200, json::Json{{"status", "success"}})
               : http::FakeReply::json(401, json::Json{{"status", "error"}});
  });
  std::vector<std::string> deferred;
  MyAPI::hooks().deferAuthRetry = [&](const http::RequestOptionsPtr& o) { deferred.push_back(o->url()); };

  AccountCallerRequest request;
  request.path = kPrimary + "/account/info";
  Future<http::Response> f =
      settle(_callerAccountRequest(&client, captureAccountRequestScope(client), request).future());
  client.refreshHook = nullptr;
  ASSERT_FALSE(f.hasError()) << toolkit::async::describe(f.error());
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(sent("GET", kPrimary + "/account/info"), 2u);
  EXPECT_EQ(deferred.size(), 1u);
  const http::FakeRequest& retry = fake->requests().back();
  EXPECT_EQ(retry.headers.value("Authorization"), "Bearer " + accountToken(2));
  EXPECT_EQ(retry.headers.value("X-Client-Platform"), "windows");
}

TEST_F(ApiClientStepsTest, ASecond401IsFinal) {
  MyAPI::accessToken = accountToken(1);
  MyApiAccountClient& client = MyApiAccountClient::instance();
  int refreshes = 0;
  client.refreshHook = [&refreshes](CurrencyTest) {
    ++refreshes;
    MyAPI::accessToken = accountToken(2);
    return toolkit::async::makeReadyFuture(DataOrFailure<>());
  };
  fake->setHandler([](const http::FakeRequest&) { return http::FakeReply::json(401, json::Json{{"status", "error"}}); });
  AccountCallerRequest request;
  request.path = kPrimary + "/account/info";
  Future<http::Response> f =
      settle(_callerAccountRequest(&client, captureAccountRequestScope(client), request).future());
  client.refreshHook = nullptr;
  EXPECT_EQ(failureOf(f).statusCode(), 401);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(sent("GET", kPrimary + "/account/info"), 2u);
}

TEST_F(ApiClientStepsTest, UnreachableFailuresAreToldApart) {
  auto fail = [](http::FailureKind kind, http::FailureCause cause) {
    return http::HttpException::transport(kind, nullptr, http::TransportError{.cause = cause});
  };
  using K = http::FailureKind;
  using C = http::FailureCause;
  EXPECT_TRUE(_looksUnreachable(fail(K::connectTimeout, C::none)));
  EXPECT_TRUE(_looksUnreachable(fail(K::receiveTimeout, C::none)));
  EXPECT_TRUE(_looksUnreachable(fail(K::connectionError, C::hostLookup)));
  EXPECT_TRUE(_looksUnreachable(fail(K::badCertificate, C::tlsHandshake)));
  EXPECT_FALSE(_looksUnreachable(fail(K::badCertificate, C::none)));
  EXPECT_TRUE(_looksUnreachable(fail(K::other, C::httpProtocol)));
  EXPECT_FALSE(_looksUnreachable(fail(K::other, C::redirect)));
  EXPECT_FALSE(_looksUnreachable(fail(K::cancelled, C::none)));
  EXPECT_TRUE(_neverReachedServer(fail(K::other, C::tlsHandshake)));
  EXPECT_FALSE(_neverReachedServer(fail(K::receiveTimeout, C::none)));
}

}  // namespace
}  // namespace korvel::app
