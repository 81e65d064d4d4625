#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/client/tests/nopay_api_world.h"
#include "app/services/api/my_api.h"
#include "lib/time/rfc3339.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::failStep;
using testing::replyStep;
using testing::success;
using toolkit::async::Future;

constexpr const char* kConnectData =
    R"({"request_id": "r-1", "envelope": {"payload": "p", "signature": "s"}, "mode": "single"})";
constexpr const char* kStatusData = R"({"status": {"state": "active"}})";

class NopayApiTest : public testing::NopayApiWorld {
 protected:
  NopayConnectRequest connectRequest(NopayMode mode = NopayMode::single) {
    NopayConnectRequest request;
    request.requestId = "r-1";
    request.mode = mode;
    request.cid = "c-1";
    request.keyId = "k";
    request.publicKey = "ssh-ed25519 AAAA";
    return request;
  }
  NopaySwitchRequest switchRequest(NopaySwitchReason reason) {
    return NopaySwitchRequest{.requestId = "s-1", .kind = NopaySwitchKind::exit, .reason = reason};
  }
  const std::map<std::string, std::string>& lastHeaders() const { return sent.back().request.headers; }
};

Future<void> done(const auto& f) {
  return f.then([](const auto&) {});
}

// Which headers each call carries, on which path.
TEST_F(NopayApiTest, EachCallSendsItsPathAndHeaders) {
  token = "tok-1";
  struct Case {
    const char* name;
    std::function<Future<void>(NopayApi&)> call;
    const char* reply;
    const char* method;
    const char* path;
    bool trial;
    bool bearer;
    bool via;
  };
  const std::vector<Case> cases = {
      {"connect", [&](NopayApi& a) { return done(a.connect(connectRequest())); }, kConnectData, "POST",
       "/api/nopay/connect", true, false, false},
      {"confirm", [](NopayApi& a) { return done(a.confirm({.requestId = "r-1"})); }, kStatusData, "POST",
       "/api/nopay/confirm", true, false, false},
      {"extend", [](NopayApi& a) { return done(a.extend({"x-1"})); }, kStatusData, "POST", "/api/nopay/extend", true,
       true, false},
      {"status", [](NopayApi& a) { return done(a.status()); }, kStatusData, "GET", "/api/nopay/status", true, true,
       false},
      {"heartbeat",
       [](NopayApi& a) { return done(a.heartbeat(NopayHeartbeatPhase::beat, NopayPauseCause::signin)); }, kStatusData,
       "POST", "/api/nopay/heartbeat", true, false, false},
      {"switch", [&](NopayApi& a) { return done(a.switchRoute(switchRequest(NopaySwitchReason::user), 8s)); },
       kConnectData, "POST", "/api/nopay/switch", true, false, false},
      {"stop", [](NopayApi& a) { return done(a.stop(NopayStopReason::cancelPick)); }, kStatusData, "POST",
       "/api/nopay/stop", true, false, false},
      {"end seen", [](NopayApi& a) { return done(a.endSeen()); }, kStatusData, "POST", "/api/nopay/end-seen", true,
       true, false},
      {"events", [](NopayApi& a) { return done(a.postEvents("dev-1", {json::Json::object()})); }, "{}", "POST",
       "/api/events", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fallbackReply = success(c.reply);
    settle(c.call(*api)).value();
    const NopayHttpRequest& request = sent.back().request;
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.base + request.path, std::string("https://api.test") + c.path);
    const auto& headers = request.headers;
    EXPECT_EQ(headers.at("Accept"), "application/json");
    EXPECT_EQ(headers.at("X-Client-Platform"), "windows");
    EXPECT_EQ(headers.at("X-Client-Version"), "3.4.0+512");
    EXPECT_EQ(headers.at("X-Client-Install"), "unknown");
    EXPECT_EQ(headers.at("Accept-Language"), "de");
    EXPECT_EQ(headers.count("X-Nopay-Trial") ? headers.at("X-Nopay-Trial") : "", c.trial ? "7:s3cret" : "");
    EXPECT_EQ(headers.count("Authorization") ? headers.at("Authorization") : "", c.bearer ? "Bearer tok-1" : "");
    EXPECT_EQ(headers.count("X-Nopay-Api-Via") ? headers.at("X-Nopay-Api-Via") : "", c.via ? "primary" : "");
  }
  EXPECT_EQ(sent[3].request.body, std::nullopt);  // status has no body
  EXPECT_EQ(sent[4].request.body->dump(), R"({"phase":"beat","cause":"signin"})");
  EXPECT_EQ(sent[6].request.body->dump(), R"({"reason":"cancel_pick"})");
  EXPECT_EQ(sent[8].request.body->dump(), R"({"device_id":"dev-1","events":[{}]})");
}

TEST_F(NopayApiTest, ConnectCarriesThePortWordAndAGuestSendsNoBearer) {
  fallbackReply = success(kConnectData);
  NopayConnectRequest request = connectRequest();
  request.port = "2222";
  settle(api->connect(request, 6s)).value();
  EXPECT_EQ(lastHeaders().at("X-Korvel-Draxo-Port"), "2222");
  request.port = "";
  token = "";
  settle(api->connect(request)).value();
  EXPECT_EQ(lastHeaders().count("X-Korvel-Draxo-Port"), 0u);
  fallbackReply = success(kStatusData);
  settle(api->status()).value();
  EXPECT_EQ(lastHeaders().count("Authorization"), 0u);
}

// Without a token source of its own the client reads the app's API client's token on each call.
TEST_F(NopayApiTest, TheDefaultTokenIsTheSignedInAccounts) {
  wiring.accessToken = nullptr;
  NopayApi client(wiring, info);
  const std::optional<std::string> saved = MyAPI::accessToken;
  MyAPI::accessToken = "account-token";
  settle(client.status()).value();
  EXPECT_EQ(lastHeaders().at("Authorization"), "Bearer account-token");
  MyAPI::accessToken.reset();
  settle(client.status()).value();
  EXPECT_EQ(lastHeaders().count("Authorization"), 0u);
  MyAPI::accessToken = saved;
}

TEST_F(NopayApiTest, WithoutStoredCredentialsTrialCallsFailBeforeSending) {
  credentials.reset();
  const std::optional<NopayError> error = errorOf(api->status());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NopayErrorCode::unauthorized);
  EXPECT_FALSE(error->httpStatus());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(races.empty());
  // The events call only adds the header when a trial is stored.
  fallbackReply = success("{}");
  settle(api->postEvents("dev-1", {})).value();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(lastHeaders().count("X-Nopay-Trial"), 0u);
}

// How replies become results or errors (status: no budget, one server-error retry).
TEST_F(NopayApiTest, RepliesDecodeToTheirErrors) {
  struct Case {
    const char* name;
    std::vector<testing::SendStep> replies;
    NopayErrorCode code;
    std::optional<int> status;
    std::optional<std::string> message;
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {"success without data", {replyStep(200, R"({"status": "success"})")}, NopayErrorCode::badResponse,
       std::nullopt, "status: object expected", 1},
      {"error envelope with 200", {replyStep(200, R"({"status": "error", "error_code": "busy"})")},
       NopayErrorCode::busy, 200, std::nullopt, 1},
      {"2xx without a code", {replyStep(201, R"({"status": "error", "error_code": null})")},
       NopayErrorCode::badResponse, 201, std::nullopt, 1},
      {"2xx text", {replyStep(200, "<html>")}, NopayErrorCode::badResponse, 200, std::nullopt, 1},
      {"503 text twice", {replyStep(503, "<html>"), replyStep(503, "<html>")}, NopayErrorCode::serverError, 503,
       std::nullopt, 2},
      {"503 with a code", {replyStep(503, R"({"error_code": "used"})")}, NopayErrorCode::used, 503, std::nullopt, 1},
      {"418 without a code", {replyStep(418, "{}")}, NopayErrorCode::unknown, 418, std::nullopt, 1},
      {"client-side name", {replyStep(400, R"({"error_code": "network"})")}, NopayErrorCode::unknown, 400,
       std::nullopt, 1},
      {"401", {replyStep(401, "")}, NopayErrorCode::unauthorized, 401, std::nullopt, 1},
      {"426", {replyStep(426, "")}, NopayErrorCode::contractMismatch, 426, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    steps[kPrimary].assign(c.replies.begin(), c.replies.end());
    const std::optional<NopayError> error = errorOf(api->status());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_EQ(error->httpStatus(), c.status);
    EXPECT_EQ(error->message(), c.message);
    EXPECT_EQ(sent.size(), c.requests);
  }
}

TEST_F(NopayApiTest, AServerErrorIsTriedOnceMoreAfterASecond) {
  steps[kPrimary] = {replyStep(500, "{}"), replyStep(200, success(kStatusData))};
  const TrialStatus status = settle(api->status()).value();
  EXPECT_EQ(status.state, NopayTrialState::active);
  EXPECT_EQ(gaps(), (std::vector<time::Duration>{1s}));
  // A picker's bounded connect never retries a server error.
  sent.clear();
  steps[kPrimary] = {replyStep(500, "{}"), replyStep(200, success(kConnectData))};
  EXPECT_EQ(errorOf(api->connect(connectRequest(), 6s))->code(), NopayErrorCode::serverError);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(NopayApiTest, RateLimitedRepliesWaitTheBackoffOrTheHint) {
  const std::string limited = R"({"error_code": "rate_limited"})";
  struct Case {
    const char* name;
    std::vector<testing::SendStep> replies;
    std::vector<time::Duration> gaps;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"hint 5 s", {replyStep(429, R"({"error_code": "rate_limited", "retry_after_seconds": 5})")}, {5s}, false},
      {"hint in data", {replyStep(429, R"({"error_code": "rate_limited", "data": {"retry_after_seconds": 3}})")},
       {3s},
       false},
      {"hint 90 s is capped", {replyStep(429, R"({"error_code": "rate_limited", "retry_after_seconds": 90})")},
       {60s},
       false},
      {"header seconds", {replyStep(429, limited, 0ms, {{"retry-after", "7"}})}, {7s}, false},
      {"header date ignored", {replyStep(429, limited, 0ms, {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}})},
       {2s},
       false},
      {"no hint, four times",
       {replyStep(429, limited), replyStep(429, limited), replyStep(429, limited), replyStep(429, "")},
       {2s, 4s, 8s},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    steps[kPrimary].assign(c.replies.begin(), c.replies.end());
    steps[kPrimary].push_back(replyStep(200, success(kStatusData)));
    Future<TrialStatus> call = settle(api->status());
    EXPECT_EQ(gaps(), c.gaps);
    if (c.fails) {
      EXPECT_EQ(errorOf(call)->code(), NopayErrorCode::rateLimited);
    } else {
      EXPECT_FALSE(call.hasError());
    }
    steps[kPrimary].clear();
  }
}

TEST_F(NopayApiTest, AUsersSwitchShowsRateLimitingAtOnce) {
  steps[kPrimary] = {replyStep(429, ""), replyStep(200, success(kConnectData))};
  const std::optional<NopayError> error = errorOf(api->switchRoute(switchRequest(NopaySwitchReason::user), 30s));
  EXPECT_EQ(error->code(), NopayErrorCode::rateLimited);
  EXPECT_TRUE(error->isSwitchTooSoon());
  EXPECT_EQ(sent.size(), 1u);

  // The picker's switch after a failed check waits it out within its limit.
  sent.clear();
  steps[kPrimary] = {replyStep(429, ""), replyStep(200, success(kConnectData))};
  settle(api->switchRoute(switchRequest(NopaySwitchReason::checkFailed), 30s)).value();
  EXPECT_EQ(gaps(), (std::vector<time::Duration>{2s}));
  // ...but not past it: a 2 s wait and 1 s margin do not fit in the 2.5 s left.
  sent.clear();
  steps[kPrimary] = {replyStep(429, "", 500ms), replyStep(200, success(kConnectData))};
  EXPECT_EQ(errorOf(api->switchRoute(switchRequest(NopaySwitchReason::checkFailed), 3s))->code(),
            NopayErrorCode::rateLimited);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(NopayApiTest, BusyIsWaitedOnlyAfterAReSend) {
  // No re-send: busy goes to the caller at once.
  steps[kPrimary] = {replyStep(503, R"({"error_code": "busy"})")};
  EXPECT_EQ(errorOf(api->confirm({.requestId = "r-1"}))->code(), NopayErrorCode::busy);
  EXPECT_EQ(sent.size(), 1u);

  struct Case {
    const char* name;
    std::string busy;
    time::Duration wait;
  };
  const Case cases[] = {{"hint 1 s", R"({"error_code": "busy", "retry_after_seconds": 1})", 1s},
                        {"no hint: at most 2 s", R"({"error_code": "busy"})", 2s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    steps[kPrimary] = {failStep(NopayTransportKind::refused)};
    steps[kFallback] = {replyStep(503, c.busy), replyStep(200, success(kStatusData))};
    settle(api->confirm({.requestId = "r-1"})).value();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].request.base, kPrimary);
    EXPECT_EQ(sent[1].request.base, kFallback);
    EXPECT_EQ(sent[2].request.base, kFallback);
    EXPECT_EQ(gaps()[1], c.wait);
    // The fallback is now the remembered base; put the primary back for the next case.
    raceResults.push_back({.base = candidates[0]});
    settle(api->raceBases()).value();
  }
}

TEST_F(NopayApiTest, ABoundedConnectKeepsItsTriesInsideItsLimit) {
  // A 3 s connect: the try gets 3 s; a failure with 1.5 s left (under 1 s window + 1 s) is final.
  steps[kPrimary] = {failStep(NopayTransportKind::timeout, 1500ms)};
  EXPECT_EQ(errorOf(api->connect(connectRequest(), 3s))->code(), NopayErrorCode::timeout);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.timeout, 3s);
  EXPECT_EQ(races.size(), 1u);  // only the first choice of a base

  // A 10 s pair connect: 7 s tries; after a refusal at 1 s it goes to another base with 7 s.
  sent.clear();
  races.clear();
  steps[kPrimary] = {failStep(NopayTransportKind::refused, 1s)};
  fallbackReply = success(kConnectData);
  settle(api->connect(connectRequest(NopayMode::pair), 10s)).value();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request.timeout, 7s);
  EXPECT_EQ(sent[1].request.base, kFallback);
  EXPECT_EQ(sent[1].request.timeout, 7s);
  ASSERT_EQ(races.size(), 2u);
  EXPECT_EQ(races[1].size(), 2u);  // the failed base is left out of the second race

  // With 6.5 s left after a 3.5 s failure the next try gets only what is left.
  sent.clear();
  steps[kFallback] = {failStep(NopayTransportKind::refused, 3500ms)};
  steps[kPrimary] = {replyStep(200, success(kConnectData))};
  settle(api->connect(connectRequest(NopayMode::pair), 10s)).value();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].request.timeout, 6500ms);
}

TEST_F(NopayApiTest, TransportFailuresAreReSentWithinTheLimit) {
  struct Case {
    const char* name;
    NopayTransportKind kind;
    NopayErrorCode code;
  };
  const Case cases[] = {{"time-out", NopayTransportKind::timeout, NopayErrorCode::timeout},
                        {"dns", NopayTransportKind::dns, NopayErrorCode::network},
                        {"tls", NopayTransportKind::tls, NopayErrorCode::network},
                        {"other", NopayTransportKind::other, NopayErrorCode::network}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    // Without a repeat window one re-send: primary, then fallback, then the error.
    steps[kPrimary] = {failStep(c.kind)};
    steps[kFallback] = {failStep(c.kind)};
    EXPECT_EQ(errorOf(api->status())->code(), c.code);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_FALSE(api->baseMemory().current().has_value());
  }
  // With a repeat window two re-sends: the offer reaches the door.
  sent.clear();
  steps[kPrimary] = {failStep(NopayTransportKind::refused)};
  steps[kFallback] = {failStep(NopayTransportKind::refused)};
  fallbackReply = success(R"({"contract": "nopay-1", "eligible": true})");
  settle(api->fetchOffer()).value();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].request.base, kDoor);
  EXPECT_EQ(sent[2].request.headers.at("X-Nopay-Api-Via"), "door");
  EXPECT_EQ(api->baseMemory().current()->base, kDoor);
}

TEST_F(NopayApiTest, APinMismatchFailsWithoutAnotherBase) {
  raceResults.push_back({.base = candidates[2]});
  steps[kDoor] = {failStep(NopayTransportKind::pin)};
  EXPECT_EQ(errorOf(api->status())->code(), NopayErrorCode::doorPinMismatch);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(races.size(), 1u);
  EXPECT_FALSE(api->baseMemory().current().has_value());
}

TEST_F(NopayApiTest, TheWinningBaseIsReusedFor600Seconds) {
  settle(api->status()).value();
  EXPECT_EQ(races.size(), 1u);
  executor.advance(599s);
  settle(api->status()).value();
  EXPECT_EQ(races.size(), 1u);
  executor.advance(1s);
  settle(api->status()).value();
  EXPECT_EQ(races.size(), 2u);

  // A race with a winner replaces the remembered base.
  raceResults.push_back({.base = candidates[1]});
  settle(api->raceBases()).value();
  settle(api->status()).value();
  EXPECT_EQ(sent.back().request.base, kFallback);
  EXPECT_EQ(races.size(), 3u);
}

TEST_F(NopayApiTest, AFailedRaceIsATimeOutOnlyWhenEveryAttemptTimedOut) {
  auto attempt = [](NopayVia via, const char* err) {
    return NopayRaceAttempt{.via = via, .ok = false, .ms = 5000, .errCode = std::string(err)};
  };
  struct Case {
    const char* name;
    std::vector<NopayRaceAttempt> attempts;
    NopayErrorCode code;
  };
  const std::vector<Case> cases = {
      {"all time out", {attempt(NopayVia::primary, "timeout"), attempt(NopayVia::door, "timeout")},
       NopayErrorCode::timeout},
      {"one refuses", {attempt(NopayVia::primary, "timeout"), attempt(NopayVia::door, "refused")},
       NopayErrorCode::network},
      {"no attempt", {}, NopayErrorCode::network},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raceResults.push_back({.base = std::nullopt, .attempts = c.attempts});
    const std::optional<NopayError> error = errorOf(api->status());
    EXPECT_EQ(error->code(), c.code);
    EXPECT_FALSE(error->httpStatus());
  }
  // No candidates at all: the race has nothing to try.
  candidates.clear();
  EXPECT_EQ(errorOf(api->status())->code(), NopayErrorCode::network);
  EXPECT_TRUE(races.back().empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(NopayApiTest, ServerTimeOfASuccessAnchorsTheClock) {
  steps[kPrimary] = {replyStep(200, success(R"({"status": {"server_now": "2030-01-01T00:00:00Z"}})"), 400ms)};
  settle(api->status()).value();
  ASSERT_TRUE(nopayClock->anchored());
  EXPECT_EQ(nopayClock->now(), *time::parseRfc3339("2030-01-01T00:00:00.2Z"));

  // A top-level text wins over the status's; an unparsable one leaves the anchor.
  steps[kPrimary] = {
      replyStep(200, success(R"({"server_now": "2031-01-01T00:00:00Z", "status": {"server_now": "2030-06-01T00:00:00Z"}})"))};
  settle(api->status()).value();
  EXPECT_EQ(nopayClock->now(), *time::parseRfc3339("2031-01-01T00:00:00Z"));
  steps[kPrimary] = {replyStep(200, success(R"({"server_now": "later", "status": {}})"))};
  settle(api->status()).value();
  EXPECT_EQ(nopayClock->now(), *time::parseRfc3339("2031-01-01T00:00:00Z"));
  // Failures never feed the clock.
  steps[kPrimary] = {replyStep(400, R"({"error_code": "wrong_state", "server_now": "2040-01-01T00:00:00Z"})")};
  errorOf(api->status());
  EXPECT_EQ(nopayClock->now(), *time::parseRfc3339("2031-01-01T00:00:00Z"));
}

TEST_F(NopayApiTest, OffersMustNameTheFirstContract) {
  struct Case {
    const char* contract;
    bool passes;
  };
  const Case cases[] = {{"\"nopay-1\"", true},   {"\"nopay-1.7\"", true}, {"\"nopay-2\"", false},
                        {"\"nopay-10\"", false}, {"\"\"", false},         {"null", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contract);
    steps[kPrimary] = {replyStep(200, success(std::string(R"({"eligible": true, "contract": )") + c.contract + "}"))};
    Future<std::shared_ptr<const NopayOffer>> offer = settle(api->fetchOffer());
    if (c.passes) {
      EXPECT_FALSE(offer.hasError());
    } else {
      EXPECT_EQ(errorOf(offer)->code(), NopayErrorCode::contractMismatch);
      EXPECT_FALSE(errorOf(offer)->httpStatus());
    }
  }
  const NopayHttpRequest& request = sent.back().request;
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/nopay/offer");
  EXPECT_EQ(request.query, (std::map<std::string, std::string>{
                               {"platform", "windows"}, {"install", "unknown"}, {"build", "512"}, {"lang", "de"}}));
  EXPECT_EQ(request.headers.count("X-Nopay-Trial"), 0u);
  EXPECT_EQ(request.timeout, 5s);
}

TEST_F(NopayApiTest, TheObserverHearsOnlyOfSuccesses) {
  std::vector<std::string> heard;
  api->observe({.onStart = [&](const NopayStart&) { heard.push_back("start"); },
                .onConnect = [&](const NopayConnect& c) { heard.push_back("connect " + c.requestId); }});
  fallbackReply = success(kConnectData);
  settle(api->connect(connectRequest(), 6s)).value();
  settle(api->switchRoute(switchRequest(NopaySwitchReason::user), 8s)).value();
  steps[kPrimary] = {replyStep(409, R"({"error_code": "candidate_unavailable"})")};
  EXPECT_EQ(errorOf(api->connect(connectRequest(), 6s))->action(), NopayErrorAction::nextCandidate);
  steps[kPrimary] = {replyStep(409, R"({"error_code": "used"})")};
  EXPECT_EQ(errorOf(api->start({}))->code(), NopayErrorCode::used);
  // A start whose contract this client does not speak fails, and is not heard of.
  steps[kPrimary] = {replyStep(200, success(R"({"trial_id": 7, "trial_secret": "s", "contract": "nopay-9"})"))};
  EXPECT_EQ(errorOf(api->start({}))->code(), NopayErrorCode::contractMismatch);
  steps[kPrimary] = {replyStep(200, success(R"({"trial_id": 7, "trial_secret": "s", "contract": "nopay-1"})"))};
  settle(api->start({})).value();
  EXPECT_EQ(heard, (std::vector<std::string>{"connect r-1", "connect r-1", "start"}));
}

}  // namespace
}  // namespace korvel::app
