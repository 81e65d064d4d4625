// The company API's transport against the local backend over real TLS: a change sent with
// one idempotency key that survives the repeat after a 401, the backend applying it once,
// and every answer shape and refusal raised as the transport's errors.

#include <gtest/gtest.h>

#include <string>

#include "app/services/business/business_request.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/business_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BusinessRoutes;
using korvel::testing::backend::RouteFault;

class BusinessRequestTlsTest : public testing::RefreshingTlsTest {
 protected:
  // Runs the loop until the request has finished, so callers can read value() or the error at
  // once. A request that doesn't finish is recorded by the EXPECT, and the future is still
  // returned.
  toolkit::async::Future<json::Json> call(std::string path, BusinessRequestArgs args = {}) {
    toolkit::async::Future<json::Json> f = businessRequest(std::move(path), std::move(args)).future();
    EXPECT_TRUE(pump(f));
    return f;
  }
  // Turns the outcome into text. The "(no error)" result lets a test assert success in a way that
  // prints the real message when the request failed.
  static std::string errorText(const toolkit::async::Future<json::Json>& f) {
    try {
      f.value();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
  BusinessRoutes& routes() { return server->serviceApi().module<BusinessRoutes>(); }
};

TEST_F(BusinessRequestTlsTest, AChangeRepeatedAfterA401KeepsItsKeyAndIsAppliedOnce) {
  // The returned organisation id is needed further down, where the membership is deleted again.
  const std::string org = routes().invite(server->serviceApi().state(), "inv-1", "Acme");
  const std::string route = "/business/v1/invitations/inv-1/accept";
  // With times = 1 only the first POST is refused; the repeat reaches the real route and is
  // applied there.
  server->setFault("POST", route, RouteFault{.status = 401, .times = 1});
  toolkit::async::Future<json::Json> joined = call("/invitations/inv-1/accept", {.method = "POST"});
  ASSERT_EQ(errorText(joined), "(no error)");
  EXPECT_EQ(joined.value()["organization"]["name"], "Acme");

  // The server logs the refused attempt too, so one call leaves two entries for this route, and
  // their keys can be compared.
  std::vector<std::string> keys;
  for (const auto& r : server->requests()) {
    if (r.route == route) keys.push_back(r.header("Idempotency-Key"));
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_FALSE(keys[0].empty());
  EXPECT_EQ(keys[0], keys[1]) << "the repeat reuses the key";
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  // The count is per key: two requests arrived with this key, yet the change was made once.
  EXPECT_EQ(routes().keysApplied()[keys[0]], 1);

  toolkit::async::Future<json::Json> list = call("/me/organizations");
  ASSERT_EQ(errorText(list), "(no error)");
  ASSERT_EQ(list.value()["organizations"].size(), 1u);
  EXPECT_EQ(server->requests().back().header("Idempotency-Key"), "") << "a GET carries no key";

  // The invitation was used up by the first call, so this one is refused, and the caller sees the
  // backend's own wording.
  EXPECT_EQ(errorText(call("/invitations/inv-1/accept", {.method = "POST"})), "Invitation already accepted")
      << "a new call is a new key: the backend's detail";

  toolkit::async::Future<json::Json> left = call("/me/organizations/" + org, {.method = "DELETE"});
  ASSERT_EQ(errorText(left), "(no error)");
  EXPECT_EQ(left.value(), json::Json::object()) << "204: an empty object";
  EXPECT_TRUE(routes().organizations(server->serviceApi().state()).empty());
}

TEST_F(BusinessRequestTlsTest, AnswersThatAreNotObjectsAndRefusalsAreRaised) {
  EXPECT_THROW(call("/invitations/nope/accept", {.method = "POST"}).value(), toolkit::http::HttpException)
      << "404: the client's own error";

  // The body is valid JSON, but its top level is an array; callers are promised an object, so it
  // is turned into an error.
  server->setRoute("GET", "/business/v1/me/list", "[1, 2]");
  EXPECT_EQ(errorText(call("/me/list")), "Business API unavailable");

  // The padding alone is as large as the permitted reply, so the JSON around it takes the answer
  // over the bound.
  server->setFault("GET", "/business/v1/me/organizations",
                   RouteFault{.paddingBytes = kBusinessReplyMaxBytes, .times = 1});
  EXPECT_THROW(call("/me/organizations").value(), toolkit::http::HttpException) << "an answer past the bound";

  server->setFault("GET", "/business/v1/me/organizations", RouteFault{.status = 503});
  EXPECT_EQ(errorText(call("/me/organizations")), "Corporate API is not available on this server");
  server->clearFaults();

  // The log is cleared after the token is dropped, so an empty log at the end shows that the
  // refusal came before anything was sent.
  MyAPI::accessToken.reset();
  server->clearRequests();
  EXPECT_EQ(errorText(call("/me/organizations")), "Sign in required");
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace korvel::app
