// The request forms of the service calls over real TLS against the local backend: what each
// form sends, the one refresh and one repeat after a 401, superseded answers dropped, and
// every failure mapped to its text and code.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

constexpr const char* kRoute = "/services/42/probe";
constexpr const char* kListBody = R"({"status":"success","data":[{"id":"a"}]})";

class RequestFormsTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    if (!active) return;
    server->setRoute("GET", kRoute, kListBody);
  }

  std::string lastHeader(const std::string& name) {
    const auto seen = server->requests();
    return seen.empty() ? std::string() : seen.back().header(name);
  }

  static ServiceCall probe() { return {.name = "probe", .path = kRoute, .envelope = {.expect = EnvelopeData::list}}; }
};

TEST_F(RequestFormsTlsTest, EachFormSendsItsAuthorization) {
  DataOrFailure<json::Json> a = wait(callerAccountCall(probe()));
  ASSERT_TRUE(a.isSuccess()) << a.message().value_or("");
  EXPECT_EQ((*a.data())[0]["id"], "a");
  EXPECT_EQ(lastHeader("Authorization"), "Bearer " + *MyAPI::accessToken);

  DataOrFailure<json::Json> c = wait(bearerCall(probe()));
  ASSERT_TRUE(c.isSuccess()) << c.message().value_or("");
  EXPECT_EQ(lastHeader("Authorization"), "Bearer " + *MyAPI::accessToken);

  DataOrFailure<json::Json> d = wait(publicCall(probe()));
  ASSERT_TRUE(d.isSuccess()) << d.message().value_or("");
  EXPECT_EQ(lastHeader("Authorization"), "") << "a public request carries no token";
  EXPECT_EQ(lastHeader("X-Client-Platform"), "windows");
}

TEST_F(RequestFormsTlsTest, A401IsRefreshedOnceAndRepeatedOnce) {
  struct Case {
    const char* form;
    int unauthorizedAnswers;
    bool success;
  };
  for (const Case& c : std::vector<Case>{{"caller", 1, true}, {"caller", 2, false}, {"bearer", 1, true}, {"bearer", 2, false}}) {
    server->clearRequests();
    server->setFault("GET", kRoute, RouteFault{.status = 401, .times = c.unauthorizedAnswers});
    DataOrFailure<json::Json> result =
        std::string(c.form) == "caller" ? wait(callerAccountCall(probe())) : wait(bearerCall(probe()));
    server->clearFaults();
    EXPECT_EQ(result.isSuccess(), c.success) << c.form << " " << c.unauthorizedAnswers;
    EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u) << c.form << ": one refresh only";
    EXPECT_EQ(server->requestCount("GET", kRoute), 2u) << c.form << ": one repeat only";
    if (!c.success) {
      EXPECT_EQ(result.message(), std::optional<std::string>("Test backend fault 401")) << c.form;
    }
  }
}

TEST_F(RequestFormsTlsTest, AnAnswerForAnAccountNoLongerCurrentIsDropped) {
  server->setFault("GET", kRoute, RouteFault{.delay = std::chrono::milliseconds(200)});
  bool current = true;
  ServiceCall call = probe();
  call.isCurrent = [&current] { return current; };
  toolkit::async::Future<DataOrFailure<json::Json>> pending = callerAccountCall(call).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", kRoute) == 1; }));
  current = false;
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>("account_superseded")) << "even though it answered 200";
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));

  // A switch to another account while the answer is on its way.
  toolkit::async::Future<DataOrFailure<json::Json>> switched = callerAccountCall(probe()).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", kRoute) == 2; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(switched));
  EXPECT_EQ(switched.value().code(), std::optional<std::string>("account_superseded"));
}

TEST_F(RequestFormsTlsTest, FailuresGiveTheBodysMessageOrTheStatusText) {
  struct Case {
    int status;
    std::string body;
    std::string message;  // empty: the status text
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {201, R"({"status":"success","data":[],"message":"Queued"})", "Queued", std::nullopt},
      {503, R"({"status":"error"})", "", std::nullopt},
      {403, R"({"status":"error"})", "", std::nullopt},
      {409, R"({"status":"error","message":"Wait a little","error_code":"cooldown"})", "Wait a little", "cooldown"},
  };
  for (const Case& c : cases) {
    server->setRoute("GET", kRoute, c.body, c.status);
    ServiceCall call = probe();
    call.envelope.codeFrom = FailureCodeFrom::errorCode;
    DataOrFailure<json::Json> result = wait(callerAccountCall(call));
    const std::string expected = c.message.empty() ? MyAPI::_getErrorMessage(c.status) : c.message;
    EXPECT_EQ(result.message(), std::optional<std::string>(expected)) << c.status;
    EXPECT_EQ(result.code(), c.code) << c.status;
  }
  EXPECT_NE(MyAPI::_getErrorMessage(403).find("403: "), std::string::npos) << "an unnamed status shows its number";
}

TEST_F(RequestFormsTlsTest, AnAnswerOverTheCallsBoundIsAFailure) {
  server->setFault("GET", kRoute, RouteFault{.paddingBytes = 64 * 1024});
  ServiceCall call = probe();
  call.maxResponseBytes = 16 * 1024;
  DataOrFailure<json::Json> result = wait(callerAccountCall(call));
  EXPECT_FALSE(result.isSuccess());
  server->clearFaults();
  EXPECT_TRUE(wait(callerAccountCall(call)).isSuccess()) << "the same route within the bound";
}

}  // namespace
}  // namespace korvel::app
