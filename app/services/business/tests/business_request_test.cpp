// The company API call: where it goes, what it carries, and how each answer ends.

#include "app/services/business/business_request.h"

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/uuid.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

// The tests pass "/me/services/7/policy"; the host and the "/api/business/v1" prefix have to be
// added by the call, so the full URL is spelled out here.
const std::string kPolicyUrl = "https://api.korvelvpn.test/api/business/v1/me/services/7/policy";

// The session and the endpoint context are static state shared by the whole process, so the
// constructor sets them up and the destructor clears them for the next test.
class BusinessRequestTest : public testing::AppLoopTest {
 protected:
  BusinessRequestTest() {
    MyAPI::reset();
    // Sends the endpoint's traffic to the fake adapter, which answers with scripted replies and
    // records the requests that sentTo() reads.
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::accessToken = "access-1";
  }
  ~BusinessRequestTest() override {
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  // Returns a settled future, so a test can read value() or error() from it directly. A test that
  // has to act while the request is under way calls businessRequest itself.
  toolkit::async::Future<Json> call(std::string path = "/me/services/7/policy", BusinessRequestArgs args = {}) {
    return settle(businessRequest(std::move(path), std::move(args)).future());
  }
  // The message of a failed call, and its status when it is a company API refusal.
  static std::pair<std::string, std::optional<int>> failureOf(const toolkit::async::Future<Json>& f) {
    try {
      // Rethrowing lets the catch clauses sort the failure by type. A company refusal yields its
      // own message, while an HttpException is reduced to a fixed name because its type and status
      // are what the tests compare.
      std::rethrow_exception(f.error());
    } catch (const BusinessRequestException& e) {
      return {e.message(), e.status()};
    } catch (const http::HttpException& e) {
      return {"HttpException", e.statusCode()};
    } catch (...) {
      return {"other", std::nullopt};
    }
  }

  // The requests to one URL (the endpoint's own probes go to others).
  std::vector<http::FakeRequest> sentTo(const std::string& url) const {
    std::vector<http::FakeRequest> found;
    // Keeps the order of sending, so index 0 is the first call to that URL.
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url == url) found.push_back(r);
    }
    return found;
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(BusinessRequestTest, AGetGoesUnderTheCompanyApiWithTheBearerToken) {
  fake->once("GET", kPolicyUrl, http::FakeReply::json(200, Json{{"organization_id", "org-1"}, {"version", 3}}));
  const Json reply = call().value();
  EXPECT_EQ(reply["version"], 3);
  const std::vector<http::FakeRequest> sent = sentTo(kPolicyUrl);
  // ASSERT stops the test here if nothing was sent, before sent[0] is read.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].headers.value("Authorization").value_or(""), "Bearer access-1");
  EXPECT_FALSE(sent[0].headers.value("Idempotency-Key")) << "a GET carries none";
}

TEST_F(BusinessRequestTest, OtherMethodsCarryAFreshIdempotencyKeyAndTheirBody) {
  const std::string url = "https://api.korvelvpn.test/api/business/v1/invitations/accept";
  // Registered with on() because two calls follow. The 204 has no body, and the call is expected
  // to turn that into an empty object instead of failing to parse it.
  fake->on("POST", url, http::FakeReply::text(204, ""));
  EXPECT_EQ(call("/invitations/accept", {.method = "POST", .data = Json{{"token", "t"}}}).value(), Json::object());
  EXPECT_EQ(call("/invitations/accept", {.method = "POST", .data = Json{{"token", "t"}}}).value(), Json::object());
  const std::vector<http::FakeRequest> sent = sentTo(url);
  ASSERT_EQ(sent.size(), 2u);
  const std::string first = sent[0].headers.value("Idempotency-Key").value_or("");
  EXPECT_TRUE(crypto::isUuidV4Text(first)) << first;
  // The two calls are identical, so differing keys show that the key belongs to the call and is
  // not derived from the path or body.
  EXPECT_NE(first, sent[1].headers.value("Idempotency-Key").value_or(""));
  EXPECT_EQ(json::parse(sent[0].body).value(), (Json{{"token", "t"}}));
}

// Success needs an object: a 200 with a list still fails, and keeps its status 200. A refusal uses
// the server's detail when there is one and a fixed text otherwise. A 404 stays an HttpException
// even with a detail, and without an answer there is no status at all.
TEST_F(BusinessRequestTest, EveryOtherAnswerFailsWithItsOwnText) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    std::string message;
    std::optional<int> status;
  };
  const Case cases[] = {
      {"a list", http::FakeReply::json(200, Json::array({1})), "Business API unavailable", 200},
      {"a refusal with detail", http::FakeReply::json(403, Json{{"detail", "Not a member"}}), "Not a member", 403},
      {"a refusal without", http::FakeReply::json(500, Json::object()),
       "Corporate API is not available on this server", 500},
      {"not found", http::FakeReply::json(404, Json{{"detail", "x"}}), "HttpException", 404},
      {"no answer", http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::socket),
       "HttpException", std::nullopt},
  };
  for (const Case& c : cases) {
    // Scripted once per row, so the next row gets its own reply for the same URL.
    fake->once("GET", kPolicyUrl, c.reply);
    const auto f = call();
    // failureOf() rethrows the error, so there has to be one before it is called.
    ASSERT_TRUE(f.hasError()) << c.name;
    EXPECT_EQ(failureOf(f), std::make_pair(c.message, c.status)) << c.name;
  }
}

TEST_F(BusinessRequestTest, NeedsASignInAndAnUnchangedAccount) {
  MyAPI::accessToken.reset();
  EXPECT_EQ(failureOf(call()).first, "Sign in required");
  // The missing token is noticed before anything is sent, not through a refusal by the server.
  EXPECT_TRUE(sentTo(kPolicyUrl).empty());

  MyAPI::accessToken = "access-1";
  // The reply is due at 2 s and the account changes at 1 s, so the request is certain to be under
  // way at that moment.
  fake->on("GET", kPolicyUrl, http::FakeReply::json(200, Json::object()).after(2s));
  auto pending = businessRequest("/me/services/7/policy").future();
  executor.advance(1s);
  MyAPI::accountRevision().raise();
  // The reply itself is a valid 200; it is dropped because the account revision changed between
  // sending and receiving, so one account never gets another's data.
  EXPECT_EQ(failureOf(settle(pending)).first, "Account changed");
}

}  // namespace
}  // namespace korvel::app
