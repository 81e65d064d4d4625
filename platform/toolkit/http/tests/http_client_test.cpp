#include "platform/toolkit/http/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/tests/virtual_loop_fixture.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::toolkit::http {
namespace {

using namespace std::chrono_literals;
using async::Task;
using json::Json;

const std::string kBase = "https://api.one.test/api";
const std::string kOther = "https://api.two.test/api";

// Records each step it sees into a shared log, and can wait, reject or replay.
class StepRecorder : public Interceptor {
 public:
  StepRecorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

  std::string name;
  std::vector<std::string>& log;
  Duration waitBeforeRequest{};
  bool rejectRequest = false;
  bool rejectCallsErrorSteps = false;
  bool resolveRequest = false;
  bool rejectResponse = false;
  bool replayOnErrorAt = false;  // replay once on kOther
  bool resolveError = false;
  bool rejectError = false;
  bool throwOnRequest = false;

  Task<RequestAction> onRequest(RequestOptionsPtr o, HttpClient) override {
    log.push_back(name + ":request");
    if (waitBeforeRequest > Duration::zero()) co_await async::delay(waitBeforeRequest);
    if (throwOnRequest) throw std::runtime_error("step broke");
    if (rejectRequest) {
      co_return RequestAction::reject(HttpException::cancelled(o, "superseded", std::string("account_request_superseded")),
                                      rejectCallsErrorSteps);
    }
    if (resolveRequest) {
      Response r;
      r.statusCode = 200;
      r.data = "from cache";
      co_return RequestAction::resolve(std::move(r));
    }
    co_return RequestAction::next();
  }

  Task<ResponseAction> onResponse(Response r, HttpClient) override {
    log.push_back(name + ":response");
    if (rejectResponse) co_return ResponseAction::reject(HttpException::cancelled(r.request, "dropped"), true);
    co_return ResponseAction::next(std::move(r));
  }

  Task<ErrorAction> onError(HttpException e, HttpClient client) override {
    log.push_back(name + ":error:" + std::string(failureKindName(e.kind())));
    if (replayOnErrorAt && !extraFlag(e.requestOptions()->extra, "replayed")) {
      RequestOptionsPtr o = e.requestOptions();
      o->extra["replayed"] = true;
      o->baseUrl = kOther;
      Response again = co_await client.fetch(o);
      co_return ErrorAction::resolve(std::move(again));
    }
    if (resolveError) {
      Response r;
      r.statusCode = 299;
      r.data = "recovered";
      co_return ErrorAction::resolve(std::move(r));
    }
    if (rejectError) co_return ErrorAction::reject(std::move(e));
    co_return ErrorAction::next(std::move(e));
  }
};

class HttpClientTest : public async::testing::VirtualLoopTest {
 protected:
  std::shared_ptr<FakeHttpAdapter> fake = FakeHttpAdapter::create(executor);
  HttpClient client{BaseOptions{.baseUrl = kBase, .headers = {{"X-Client-Platform", "windows"}}}, fake};
  std::vector<std::string> log;

  std::shared_ptr<StepRecorder> step(const std::string& name) {
    auto s = std::make_shared<StepRecorder>(name, log);
    client.addInterceptor(s);
    return s;
  }

  template <class T>
  async::Future<T> settle(async::Future<T> f, Duration limit = 60s) {
    executor.advanceUntil([&] { return f.isReady(); }, limit);
    return f;
  }

  static HttpException failureOf(const async::Future<Response>& f) {
    EXPECT_TRUE(f.hasError());
    const HttpException* e = asHttpException(f.error());
    EXPECT_NE(e, nullptr) << async::describe(f.error());
    return e != nullptr ? *e : HttpException(FailureKind::other, nullptr, "not an HttpException");
  }
};

TEST_F(HttpClientTest, StepsRunInOrderAndTheAdapterSeesMergedHeadersAndExtras) {
  step("a");
  step("b");
  fake->on("GET", kBase + "/health", FakeReply::json(200, {{"status", "success"}}));
  client.options().extra["base_mark"] = std::string("base");
  auto f = settle(client.get("/health", Options{.headers = {{"X-Call", "1"}}, .extra = {{"call_mark", true}}}));
  ASSERT_FALSE(f.hasError()) << async::describe(f.error());
  EXPECT_EQ(log, (std::vector<std::string>{"a:request", "b:request", "a:response", "b:response"}));
  ASSERT_EQ(fake->requests().size(), 1u);
  const FakeRequest& sent = fake->requests()[0];
  EXPECT_EQ(sent.headers.value("x-client-platform"), "windows");
  EXPECT_EQ(sent.headers.value("X-Call"), "1");
  EXPECT_TRUE(extraFlag(sent.extra, "call_mark"));
  EXPECT_EQ(*extraValue<std::string>(f.value().request->extra, "base_mark"), "base");
  EXPECT_EQ(f.value().data["status"], "success");
}

TEST_F(HttpClientTest, ARequestStepThatWaitsHoldsTheRequestOnVirtualTime) {
  step("gate")->waitBeforeRequest = 4s;
  fake->on("GET", kBase + "/health", FakeReply::json(200, Json::object()));
  const auto start = executor.now();
  auto f = client.get("/health");
  executor.advance(3999ms);
  EXPECT_TRUE(fake->requests().empty());
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].sentAt - start, Duration(4s));
  settle(f);
  EXPECT_FALSE(f.hasError());
}

TEST_F(HttpClientTest, ARejectedRequestIsNeverSentAndSkipsErrorStepsUnlessAsked) {
  step("guard")->rejectRequest = true;
  step("later");
  auto f = settle(client.get("/account/info"));
  HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), FailureKind::cancelled);
  ASSERT_NE(e.errorText(), nullptr);
  EXPECT_EQ(*e.errorText(), "account_request_superseded");
  EXPECT_TRUE(fake->requests().empty());
  EXPECT_EQ(log, std::vector<std::string>{"guard:request"});

  log.clear();
  std::static_pointer_cast<StepRecorder>(client.interceptors()[0])->rejectCallsErrorSteps = true;
  settle(client.get("/account/info")).ignore();
  EXPECT_EQ(log, (std::vector<std::string>{"guard:request", "guard:error:cancelled", "later:error:cancelled"}));
}

TEST_F(HttpClientTest, ARequestStepMayAnswerItself) {
  step("cache")->resolveRequest = true;
  step("later");
  auto f = settle(client.get("/site-base"));
  ASSERT_FALSE(f.hasError());
  EXPECT_EQ(f.value().data, "from cache");
  EXPECT_TRUE(fake->requests().empty());
  EXPECT_EQ(log, std::vector<std::string>{"cache:request"});
}

TEST_F(HttpClientTest, AnErrorStepReplaysTheSameOptionsThroughTheClient) {
  auto failover = step("failover");
  failover->replayOnErrorAt = true;
  fake->once("POST", kBase + "/refresh-token",
             FakeReply::failure(FailureKind::connectionError, FailureCause::socket, "refused", 111).after(30ms));
  fake->on("POST", kOther + "/refresh-token", FakeReply::json(200, {{"status", "success"}}));
  auto f = settle(client.post("/refresh-token", {}, Options{.extra = {{"first", true}}}));
  ASSERT_FALSE(f.hasError()) << async::describe(f.error());
  ASSERT_EQ(fake->requests().size(), 2u);
  EXPECT_EQ(fake->requests()[0].url, kBase + "/refresh-token");
  EXPECT_EQ(fake->requests()[1].url, kOther + "/refresh-token");
  EXPECT_EQ(fake->requests()[0].options, fake->requests()[1].options);  // one options object
  EXPECT_TRUE(extraFlag(fake->requests()[1].extra, "first"));
  EXPECT_TRUE(extraFlag(fake->requests()[1].extra, "replayed"));
  EXPECT_EQ(log, (std::vector<std::string>{"failover:request", "failover:error:connection_error", "failover:request",
                                           "failover:response"}));
}

TEST_F(HttpClientTest, AReplayThatFailsAgainFailsWithItsOwnFailure) {
  step("failover")->replayOnErrorAt = true;
  fake->on("GET", kBase + "/health", FakeReply::failure(FailureKind::connectTimeout));
  fake->on("GET", kOther + "/health", FakeReply::failure(FailureKind::receiveTimeout));
  HttpException e = failureOf(settle(client.get("/health")));
  EXPECT_EQ(e.kind(), FailureKind::receiveTimeout);
  EXPECT_EQ(fake->requests().size(), 2u);
}

TEST_F(HttpClientTest, StatusesOutsideTheValidatorFailAsBadStatusWithTheDecodedAnswer) {
  step("a");
  fake->on("GET", kBase + "/account/info", FakeReply::json(401, {{"status", "error"}, {"error_code", "expired"}}));
  HttpException e = failureOf(settle(client.get("/account/info")));
  EXPECT_EQ(e.kind(), FailureKind::badStatus);
  ASSERT_TRUE(e.response().has_value());
  EXPECT_EQ(e.statusCode(), 401);
  EXPECT_EQ(e.response()->data["error_code"], "expired");
  EXPECT_EQ(log, (std::vector<std::string>{"a:request", "a:error:bad_status"}));

  auto f = settle(client.get("/account/info", Options{.validateStatus = [](int s) { return s < 500; }}));
  ASSERT_FALSE(f.hasError());
  EXPECT_EQ(f.value().statusCode, 401);
}

TEST_F(HttpClientTest, ErrorStepsMayResolveOrStopTheChain) {
  step("first")->rejectError = true;
  step("second")->resolveError = true;
  fake->on("GET", kBase + "/health", FakeReply::json(503, Json::object()));
  HttpException e = failureOf(settle(client.get("/health")));
  EXPECT_EQ(e.kind(), FailureKind::badStatus);
  EXPECT_EQ(log.back(), "first:error:bad_status");

  std::static_pointer_cast<StepRecorder>(client.interceptors()[0])->rejectError = false;
  auto f = settle(client.get("/health"));
  ASSERT_FALSE(f.hasError());
  EXPECT_EQ(f.value().data, "recovered");
  EXPECT_EQ(f.value().request->path, "/health");
}

TEST_F(HttpClientTest, AResponseStepMayRejectIntoTheErrorSteps) {
  step("guard")->rejectResponse = true;
  fake->on("GET", kBase + "/health", FakeReply::json(200, Json::object()));
  HttpException e = failureOf(settle(client.get("/health")));
  EXPECT_EQ(e.kind(), FailureKind::cancelled);
  EXPECT_EQ(log, (std::vector<std::string>{"guard:request", "guard:response", "guard:error:cancelled"}));
}

TEST_F(HttpClientTest, AnExceptionInAStepBecomesAnOtherFailureCarryingIt) {
  step("broken")->throwOnRequest = true;
  HttpException e = failureOf(settle(client.get("/health")));
  EXPECT_EQ(e.kind(), FailureKind::other);
  const auto* inner = std::any_cast<std::exception_ptr>(&e.error());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(async::messageOf(*inner), "step broke");
}

struct DecodeCase {
  std::string name;
  ResponseType type;
  std::string body;
  Json data;
  bool asJson;
};

class ResponseDecodingTest : public HttpClientTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ResponseDecodingTest, DecodesByTheResponseType) {
  const DecodeCase& c = GetParam();
  fake->on("GET", kBase + "/x", FakeReply::text(200, c.body));
  auto f = settle(client.get("/x", Options{.responseType = c.type}));
  ASSERT_FALSE(f.hasError());
  EXPECT_EQ(f.value().data, c.data);
  EXPECT_EQ(f.value().decodedAsJson, c.asJson);
  EXPECT_EQ(f.value().body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseDecodingTest,
    ::testing::Values(DecodeCase{"object", ResponseType::json, R"({"a":1,"b":[2]})", Json{{"a", 1}, {"b", {2}}}, true},
                      DecodeCase{"not_json", ResponseType::json, "<html>oops</html>", Json("<html>oops</html>"), false},
                      DecodeCase{"truncated", ResponseType::json, R"({"a":)", Json(R"({"a":)"), false},
                      DecodeCase{"empty", ResponseType::json, "", Json(""), false},
                      DecodeCase{"plain_keeps_text", ResponseType::plain, R"({"a":1})", Json(R"({"a":1})"), false},
                      DecodeCase{"bytes_decode_nothing", ResponseType::bytes, "abc", Json(), false}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpClientTest, AJsonBodyIsSentCompactWithItsContentType) {
  fake->on("POST", kBase + "/items", FakeReply::json(200, Json::object()));
  settle(client.post("/items", Json{{"b", 1}, {"a", "x"}}));
  ASSERT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].body, R"({"b":1,"a":"x"})");
  EXPECT_EQ(fake->requests()[0].headers.value("content-type"), "application/json");
}

struct KindCase {
  FailureKind kind;
  FailureCause cause;
};

class FailureKindPassThroughTest : public HttpClientTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FailureKindPassThroughTest, AdapterFailuresKeepTheirKindAndCause) {
  fake->on("GET", kBase + "/health", FakeReply::failure(GetParam().kind, GetParam().cause, "boom", 104));
  HttpException e = failureOf(settle(client.get("/health")));
  EXPECT_EQ(e.kind(), GetParam().kind);
  EXPECT_EQ(e.cause(), GetParam().cause);
  EXPECT_EQ(e.transportError().osError, 104);
  EXPECT_FALSE(e.response().has_value());
  EXPECT_EQ(e.requestOptions()->path, "/health");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureKindPassThroughTest,
                         ::testing::Values(KindCase{FailureKind::connectTimeout, FailureCause::none},
                                           KindCase{FailureKind::sendTimeout, FailureCause::none},
                                           KindCase{FailureKind::receiveTimeout, FailureCause::none},
                                           KindCase{FailureKind::badCertificate, FailureCause::tlsHandshake},
                                           KindCase{FailureKind::cancelled, FailureCause::none},
                                           KindCase{FailureKind::connectionError, FailureCause::hostLookup},
                                           KindCase{FailureKind::other, FailureCause::httpProtocol},
                                           KindCase{FailureKind::other, FailureCause::redirect}),
                         [](const auto& info) {
                           return std::string(failureKindName(info.param.kind)) + "_" +
                                  std::string(failureCauseName(info.param.cause));
                         });

TEST_F(HttpClientTest, ACancelTokenEndsAWaitingRequestAsCancelled) {
  fake->on("GET", kBase + "/slow", FakeReply::json(200, Json::object()).after(10s));
  async::CancelToken cancel;
  auto f = client.get("/slow", {}, cancel);
  executor.advance(1s);
  cancel.cancel("user left");
  settle(f, 1s);
  HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), FailureKind::cancelled);
  EXPECT_EQ(fake->inFlight(), 0u);
}

TEST_F(HttpClientTest, ClosingByForceEndsRequestsInFlightAndRefusesNewOnes) {
  fake->on("GET", kBase + "/slow", FakeReply::json(200, Json::object()).after(10s));
  auto f = client.get("/slow");
  executor.advance(1s);
  client.close(true);
  settle(f, 1s);
  HttpException e = failureOf(f);
  EXPECT_EQ(e.kind(), FailureKind::other);
  EXPECT_EQ(e.cause(), FailureCause::socket);
  EXPECT_TRUE(fake->lastCloseForced());
  HttpException later = failureOf(settle(client.get("/slow")));
  EXPECT_EQ(later.kind(), FailureKind::other);
}

}  // namespace
}  // namespace korvel::toolkit::http
