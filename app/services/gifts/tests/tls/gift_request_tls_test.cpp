// The gift request over real TLS against the local backend, which records the gifts sent:
// signed-in and anonymous sends, the catalogue's fall-back to an anonymous fetch, refusals
// with the server's message, code and details, and answers dropped once the account moved
// on.

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/gifts/gift_request.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::GiftRoutes;
using korvel::testing::backend::RouteFault;

class GiftRequestTlsTest : public testing::SignedInTlsTest {
 protected:
  // A reference to the running backend's own state, so a snapshot taken after a request shows what
  // that request changed.
  korvel::testing::backend::ServiceApiState& world() { return server->serviceApi().state(); }

  // Copies the matching entries, so a list taken earlier survives clearRequests(). Filtering by
  // route keeps other traffic out of the counts below.
  std::vector<korvel::testing::backend::ReceivedRequest> catalogRequests() {
    std::vector<korvel::testing::backend::ReceivedRequest> seen;
    for (const auto& r : server->requests()) {
      if (r.route == kGiftCatalogPath) seen.push_back(r);
    }
    return seen;
  }
};

TEST_F(GiftRequestTlsTest, AGiftSentIsRecordedListedAndRedeemedOnce) {
  DataOrFailure<json::Json> sent = wait(giftRequest(
      "POST", "/gifts/send", {.auth = true, .body = json::Json{{"plan_id", "gift-1m"}, {"recipient_email", "f@example.test"}}}));
  // Stops the test here on a refusal, since the lines below dereference the data.
  ASSERT_TRUE(sent.isSuccess()) << sent.message().value_or("");
  // Looks at the newest recorded request, so this check has to come before the next one is sent.
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);
  // The backend issues the code, so the listing, card and redeem steps below all use the value
  // from this answer.
  const std::string code = (*sent.data())["gift"]["code"];
  ASSERT_EQ(GiftRoutes::snapshot(world())["gifts"].size(), 1u);

  DataOrFailure<json::Json> listed = wait(giftRequest("GET", "/gifts", {.auth = true}));
  ASSERT_TRUE(listed.isSuccess());
  EXPECT_EQ((*listed.data())["gifts"][0]["code"], code);

  DataOrFailure<json::Json> card = wait(giftRequest("GET", "/gifts/card/" + code, {}));
  ASSERT_TRUE(card.isSuccess()) << card.message().value_or("");
  // An access token is held at this point; the header is missing because the options did not ask
  // for auth.
  EXPECT_EQ(server->requests().back().header("Authorization"), "") << "the card is looked up without sign-in";

  ASSERT_TRUE(wait(giftRequest("POST", "/gifts/redeem", {.auth = true, .body = json::Json{{"code", code}}})).isSuccess());
  DataOrFailure<json::Json> again = wait(giftRequest("POST", "/gifts/redeem", {.auth = true, .body = json::Json{{"code", code}}}));
  // The first redeem succeeded, so this refusal comes from the gift's recorded state, and the
  // server's text and code reach the caller unchanged.
  EXPECT_EQ(again.message(), std::optional<std::string>("This gift was redeemed already"));
  EXPECT_EQ(again.code(), std::optional<std::string>("gift_already_redeemed"));
}

TEST_F(GiftRequestTlsTest, RefusalsKeepTheServersMessageCodeAndDetails) {
  DataOrFailure<json::Json> refused =
      wait(giftRequest("POST", "/gifts/send", {.auth = true, .body = json::Json{{"plan_id", "none"}}}));
  EXPECT_EQ(refused.message(), std::optional<std::string>("Choose a gift plan"));
  EXPECT_EQ(refused.code(), std::optional<std::string>("plan_required"));
  // The details are a std::any. The pointer form of any_cast gives null for another type, so a
  // wrong type fails here instead of throwing on the next line.
  ASSERT_NE(std::any_cast<json::Json>(&refused.details()), nullptr);
  EXPECT_EQ(std::any_cast<json::Json>(refused.details())["field"], "plan_id");
  EXPECT_TRUE(GiftRoutes::snapshot(world())["gifts"].empty()) << "nothing recorded";

  // Replaces the backend's own answer with a fixed one, to produce a refusal whose error code is
  // present but empty.
  server->setRoute("POST", "/gifts/quote", R"({"message":"Not now","error_code":"","data":{"retry":true}})", 422);
  DataOrFailure<json::Json> quote = wait(giftRequest("POST", "/gifts/quote", {.auth = true}));
  EXPECT_EQ(quote.message(), std::optional<std::string>("Not now"));
  EXPECT_EQ(quote.code(), std::nullopt) << "an empty code is none";
  // An array has no message field to read, so the caller gets the general text for status 404.
  server->setRoute("POST", "/gifts/quote", R"([1])", 404);
  EXPECT_EQ(wait(giftRequest("POST", "/gifts/quote", {.auth = true})).message(),
            std::optional<std::string>(MyAPI::_getErrorMessage(404)));
  // Valid JSON that is a string and not an object, answered as a success.
  server->setRoute("GET", "/gifts/ping", R"("plain")");
  DataOrFailure<json::Json> plain = wait(giftRequest("GET", "/gifts/ping", {.auth = true}));
  ASSERT_TRUE(plain.isSuccess());
  EXPECT_EQ(*plain.data(), json::Json::object()) << "a success that is no object is an empty object";
}

TEST_F(GiftRequestTlsTest, TheCatalogueFallsBackToAnAnonymousFetch) {
  // Makes the backend refuse the current token for the catalogue only, so the first fetch fails
  // and a second one without the token follows.
  GiftRoutes::rejectCatalogToken(world(), *MyAPI::accessToken);
  // Forgets earlier traffic, so the two entries counted below belong to this one call.
  server->clearRequests();
  DataOrFailure<json::Json> catalog = wait(giftRequest("GET", "/gifts/catalog", {}));
  ASSERT_TRUE(catalog.isSuccess()) << catalog.message().value_or("");
  EXPECT_EQ((*catalog.data())["personal"], false) << "the anonymous answer";
  const auto seen = catalogRequests();
  ASSERT_EQ(seen.size(), 2u);
  // The call set no auth option, yet the first try carries the token: the catalogue uses a session
  // when there is one and does not require it.
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_EQ(seen[1].header("Authorization"), "");

  // Without a token there is no personal fetch to try first, so the anonymous request is the only
  // one.
  MyAPI::_clearTokensForAccountChange();
  server->clearRequests();
  ASSERT_TRUE(wait(giftRequest("GET", "/gifts/catalog", {})).isSuccess());
  ASSERT_EQ(catalogRequests().size(), 1u) << "signed out: one request";
  EXPECT_EQ(catalogRequests()[0].header("Authorization"), "");
}

TEST_F(GiftRequestTlsTest, AnAnswerForAnAccountNoLongerCurrentIsDropped) {
  // The delay holds the answer back long enough for the account to change while the request is
  // under way.
  server->setFault("GET", "/gifts", RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<json::Json>> pending = giftRequest("GET", "/gifts", {.auth = true}).future();
  // Waits until the server has seen the request. Switching accounts earlier would test the check
  // before sending instead of the one on the answer.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/gifts") == 1; }));
  // Puts another account's tokens in place while the first account's request still waits for its
  // answer.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>("promo_account_changed")) << "even though it answered 200";
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));

  // Here the account stays the same and the caller's own isCurrent says no from the start. The
  // lambda refers to this local, which lives until wait() returns.
  bool current = false;
  server->clearRequests();
  DataOrFailure<json::Json> stale = wait(giftRequest("GET", "/gifts", {.auth = true, .isCurrent = [&current] { return current; }}));
  EXPECT_EQ(stale.code(), std::optional<std::string>("account_superseded"));
  EXPECT_TRUE(server->requests().empty()) << "tested before anything is sent";
}

}  // namespace
}  // namespace korvel::app
