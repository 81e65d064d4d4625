// The gift calls over real TLS against the local backend, which keeps the gifts: the
// catalogue and the purchase access it decides, a gift's life from unpaid to activated,
// redemption while the backend still settles the gift, replies the records cannot take, and
// answers dropped once the account moved on.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/access/gift_purchase_access.h"
#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/gifts/gift_request.h"
#include "lib/json/reader.h"
#include "lib/text/url.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::GiftRoutes;
using korvel::testing::backend::RouteFault;

// Signed in as kOwner against the local backend. Tests prepare state directly through world() and
// seed(), then act through GiftApi, so both sides of each call can be checked.
class GiftApiTlsTest : public testing::SignedInTlsTest {
 protected:
  // A reference to the live state of the server: what a test changes here is what the next request
  // meets.
  korvel::testing::backend::ServiceApiState& world() { return server->serviceApi().state(); }

  // A gift in the backend's store; bought by this test's account unless another owner is named.
  json::Json seed(json::Json gift) {
    if (!gift.contains("owner")) gift["owner"] = kOwner;
    return GiftRoutes::addGift(world(), std::move(gift));
  }

  // Searches from the newest request backwards, so a route called several times gives its latest
  // body. The answer is a null Json both when no request matches and when the body cannot be read
  // within 1 << 20 bytes (1,048,576).
  json::Json lastBody(const std::string& route) {
    const std::vector<korvel::testing::backend::ReceivedRequest> seen = server->requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->route == route) return json::readBounded(it->body, 1 << 20).value_or(json::Json());
    }
    return json::Json();
  }
};

TEST_F(GiftApiTlsTest, TheCatalogueDecidesWhetherGiftsCanBeBought) {
  DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
  ASSERT_TRUE(catalog.isSuccess()) << catalog.message().value_or("");
  EXPECT_TRUE(catalog.data()->enabled);
  EXPECT_EQ(catalog.data()->terms.size(), 3u);
  EXPECT_EQ(catalog.data()->methods, (std::vector<std::string>{"stripe_card", "paypal"}));

  struct Case {
    const char* name;
    std::optional<json::Json> catalogue;  // none: the request fails
    GiftPurchaseAvailability verdict;
  };
  // Each variant starts from the full catalogue and changes one thing, so the verdict can be
  // traced to that change.
  json::Json noMethods = GiftRoutes::catalog();
  noMethods["methods"] = json::Json::array();
  json::Json off = GiftRoutes::catalog();
  off["enabled"] = false;
  json::Json noTerms = GiftRoutes::catalog();
  // The list is not empty, but a term of 0 months is dropped on reading, which leaves nothing to
  // sell.
  noTerms["terms"] = json::Json::array({{{"term_months", 0}}});
  // Only a catalogue that is switched off counts as disabled. Missing methods, missing terms and a
  // failed request all give catalogUnavailable.
  const std::vector<Case> cases = {
      {"usable", GiftRoutes::catalog(), GiftPurchaseAvailability::available},
      {"no payment methods", noMethods, GiftPurchaseAvailability::catalogUnavailable},
      {"switched off, terms and methods notwithstanding", off, GiftPurchaseAvailability::disabled},
      {"no term of a month or more", noTerms, GiftPurchaseAvailability::catalogUnavailable},
      {"the request fails", std::nullopt, GiftPurchaseAvailability::catalogUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failing request comes last: a fixed route stays.
    if (c.catalogue) {
      GiftRoutes::setCatalog(world(), *c.catalogue);
    } else {
      server->setRoute("GET", "/gifts/catalog", R"({"message":"down","error_code":"maintenance"})", 503);
    }
    const GiftPurchaseCheck check = wait(GiftPurchaseAccess::check());
    EXPECT_EQ(check.availability, c.verdict);
    EXPECT_EQ(check.allowed, c.verdict == GiftPurchaseAvailability::available);
    // The catalogue is handed over even when it rules out buying; only the failed request leaves
    // it empty.
    EXPECT_EQ(check.catalog.has_value(), c.catalogue.has_value());
    EXPECT_EQ(check.checkout.route, CheckoutRoute::gateway);
    // Checkout goes through the gateway in this setup, so neither store may contribute offers,
    // whatever the catalogue says.
    EXPECT_TRUE(check.appleOffers.empty() && check.googleOffers.empty() && check.appleSubscriptionOffers.empty() &&
                check.googleSubscriptionOffers.empty());
    toolkit::async::Future<bool> allowed = GiftPurchaseAccess::allowed();
    ASSERT_TRUE(pump(allowed));
    // The short form must agree with the full check for every row, since callers may use either.
    EXPECT_EQ(allowed.value(), check.allowed);
  }
}

// Follows one gift through its states, and the order matters: each call relies on the status left
// by the one before. Refusals are checked by their error codes at the point where the status
// forbids the call.
TEST_F(GiftApiTlsTest, AGiftIsPaidAgainDeliveredSharedAndRefunded) {
  const long long id = seed({{"status", "pending_payment"}, {"term_months", 3}})["id"];

  DataOrFailure<GiftCreated> again = wait(GiftApi::resumeGateway(id));
  ASSERT_TRUE(again.isSuccess()) << again.message().value_or("");
  EXPECT_EQ(again.data()->giftId, id);
  // The payment address is parsed and not compared with a fixed text: it has to be an absolute
  // https address with a host.
  const std::optional<text::Url> page = text::Url::parse(again.data()->paymentUrl);
  ASSERT_TRUE(page.has_value()) << again.data()->paymentUrl;
  EXPECT_EQ(page->schemeLower(), "https");
  EXPECT_FALSE(page->host().empty());

  GiftRoutes::markPaid(world(), id);
  // Once paid, the same call that worked above is refused, so a gift cannot be sent to payment
  // twice.
  EXPECT_EQ(wait(GiftApi::resumeGateway(id)).code(), std::optional<std::string>("gift_not_payable"));
  DataOrFailure<Gift> paid = wait(GiftApi::get(id));
  ASSERT_TRUE(paid.isSuccess());
  EXPECT_EQ(paid.data()->status, "paid");
  EXPECT_TRUE(paid.data()->isShareable());
  EXPECT_TRUE(paid.data()->expiresAt.has_value());

  DataOrFailure<std::vector<Gift>> mine = wait(GiftApi::list());
  ASSERT_TRUE(mine.isSuccess());
  // Stops here if the list has another length, because the next line reads its first entry.
  ASSERT_EQ(mine.data()->size(), 1u);
  EXPECT_EQ((*mine.data())[0].id, id);

  // No moment is given, so the backend sends at once and the delivery comes back as "sent". The
  // gift also takes over the language of the request.
  DataOrFailure<Gift> now = wait(GiftApi::scheduleDelivery({.giftId = id, .copyToMe = true, .email = "f@example.test", .lang = "de"}));
  ASSERT_TRUE(now.isSuccess()) << now.message().value_or("");
  EXPECT_EQ(lastBody("/gifts/" + std::to_string(id) + "/delivery")["send_at"], json::Json()) << "null: send now";
  ASSERT_TRUE(now.data()->delivery.has_value());
  EXPECT_EQ(now.data()->delivery->status, "sent");
  EXPECT_TRUE(now.data()->delivery->copyToMe);
  EXPECT_EQ(now.data()->lang, "de");
  // Two days ahead leaves room for clock differences, so the backend cannot take the moment as
  // already past.
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(48);
  DataOrFailure<Gift> scheduled = wait(GiftApi::scheduleDelivery(
      {.giftId = id, .email = "f@example.test", .lang = "en", .sendAt = time::WallTime(later.time_since_epoch())}));
  ASSERT_TRUE(scheduled.isSuccess());
  EXPECT_EQ(scheduled.data()->delivery->status, "scheduled");
  EXPECT_EQ(wait(GiftApi::scheduleDelivery({.giftId = id, .email = "nobody", .lang = "en"})).code(),
            std::optional<std::string>("gift_email_invalid"));
  DataOrFailure<Gift> undelivered = wait(GiftApi::cancelDelivery(id));
  ASSERT_TRUE(undelivered.isSuccess());
  // Cancelling removes the delivery from the gift entirely; it does not leave one with a canceled
  // status.
  EXPECT_FALSE(undelivered.data()->delivery.has_value());

  DataOrFailure<json::Json> shared = wait(GiftApi::markShared(id, "telegram"));
  ASSERT_TRUE(shared.isSuccess());
  EXPECT_EQ((*shared.data())["channel"], "telegram");

  EXPECT_EQ(wait(GiftApi::cancel(id)).code(), std::optional<std::string>("gift_not_cancelable")) << "paid";
  EXPECT_EQ(wait(GiftApi::cancelRecurring(id)).code(), std::optional<std::string>("gift_not_recurring"));
  // The refund comes last for this gift, since it moves the status away from "paid", which the
  // calls above depend on.
  DataOrFailure<Gift> refund = wait(GiftApi::requestRefund(id));
  ASSERT_TRUE(refund.isSuccess()) << refund.message().value_or("");
  EXPECT_EQ(refund.data()->status, "refund_requested");

  // Another account's gift is not this account's to see.
  const long long theirs = seed({{"owner", "someone-else"}, {"status", "pending_payment"}})["id"];
  // The code is the same as for a gift that does not exist, so the reply does not tell that the id
  // belongs to someone else.
  EXPECT_EQ(wait(GiftApi::get(theirs)).code(), std::optional<std::string>("gift_not_found"));
  EXPECT_EQ(wait(GiftApi::cancel(theirs)).code(), std::optional<std::string>("gift_not_found"));
  // A second gift is needed, because the first has been paid and can no longer be canceled.
  const long long unpaid = seed({{"status", "pending_payment"}})["id"];
  DataOrFailure<Gift> deleted = wait(GiftApi::cancel(unpaid));
  ASSERT_TRUE(deleted.isSuccess());
  // The gift comes back with a new status; canceling does not make it disappear from the reply.
  EXPECT_EQ(deleted.data()->status, "canceled");
}

TEST_F(GiftApiTlsTest, ACodeIsPreviewedAndRedeemedOnceTheBackendHasSettledIt) {
  // The gift belongs to another account, so redeeming it is not a case of using one's own gift.
  // The code comes from the backend's store.
  const std::string code = seed({{"owner", "buyer-9"}, {"term_months", 12}, {"sender_name", "Bo"}})["code"];

  // Signs out first: the card has to load without an account, and the request is checked for a
  // missing Authorization header.
  MyAPI::_clearTokensForAccountChange();
  DataOrFailure<GiftCard> card = wait(GiftApi::card(code));
  ASSERT_TRUE(card.isSuccess()) << card.message().value_or("");
  EXPECT_EQ(server->requests().back().header("Authorization"), "") << "the card is public";
  EXPECT_TRUE(card.data()->available());
  EXPECT_FALSE(card.data()->isPreview());
  EXPECT_EQ(card.data()->senderName, "Bo");

  // Signs in again with a token valid for an hour, because the preview and the redemption speak
  // for an account.
  MyAPI::_adoptTokens(testing::accessTokenOf(kOwner, std::chrono::hours(1)), std::string("rt-1"));
  DataOrFailure<GiftCard> preview = wait(GiftApi::redeemPreview(code));
  ASSERT_TRUE(preview.isSuccess());
  // The preview sets canActivate, which the public card for the same code left out.
  EXPECT_EQ(preview.data()->canActivate, std::optional<bool>(true));
  EXPECT_FALSE(preview.data()->ownGift);

  // The backend answers the next two redemptions as still pending and accepts the third. The loop
  // uses up exactly those two, and the same request is then repeated unchanged.
  GiftRoutes::settleAfter(world(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(wait(GiftApi::redeem({.code = code, .groupId = "de", .cityId = "fra"})).code(),
              std::optional<std::string>(kGiftActivationPending));
  }
  DataOrFailure<GiftRedeemed> redeemed = wait(GiftApi::redeem({.code = code, .groupId = "de", .cityId = "fra"}));
  ASSERT_TRUE(redeemed.isSuccess()) << redeemed.message().value_or("");
  EXPECT_EQ(redeemed.data()->termMonths, 12);
  EXPECT_TRUE(redeemed.data()->paidUntil.has_value());
  // The body is that of the last attempt; it holds just these three fields.
  EXPECT_EQ(lastBody("/gifts/redeem"), (json::Json{{"code", code}, {"group_id", "de"}, {"city_id", "fra"}}));

  DataOrFailure<GiftRedeemed> twice = wait(GiftApi::redeem({.code = code, .groupId = "de"}));
  EXPECT_EQ(twice.code(), std::optional<std::string>("gift_already_activated"));
  // Previewing a used code is still a successful call: the refusal is in canActivate and the
  // reason, not in an error code.
  DataOrFailure<GiftCard> after = wait(GiftApi::redeemPreview(code));
  ASSERT_TRUE(after.isSuccess());
  EXPECT_EQ(after.data()->canActivate, std::optional<bool>(false));
  EXPECT_EQ(after.data()->reason, std::optional<std::string>("gift_already_activated"));

  // This gift is owned by the signed-in account, so its preview is marked as the account's own.
  const std::string mine = seed({{"term_months", 1}})["code"];
  EXPECT_TRUE(wait(GiftApi::redeemPreview(mine)).data()->ownGift);
  // Closing the group turns an otherwise valid redemption into a location error, which is distinct
  // from any error about the code.
  GiftRoutes::closeGroup(world(), "nl");
  EXPECT_EQ(wait(GiftApi::redeem({.code = mine, .groupId = "nl"})).code(),
            std::optional<std::string>(kGiftLocationUnavailable));
  EXPECT_EQ(wait(GiftApi::card("NOSUCHCODE000000")).code(), std::optional<std::string>("gift_not_found"));
  // A code that is no code cannot reach another route.
  EXPECT_FALSE(wait(GiftApi::card("../catalog")).isSuccess());
  // The check looks at where the last request went, so it holds whether the code was refused
  // before sending or sent in escaped form.
  EXPECT_NE(server->requests().back().route, kGiftCatalogPath);
}

TEST_F(GiftApiTlsTest, RepliesTheRecordsCannotTakeAreFailures) {
  struct Case {
    const char* name;
    const char* body;
    int status;
    std::optional<std::string> code;
    std::optional<std::string> message;
  };
  // The first row is a 200 whose list has the wrong shape: the transport succeeded, but the call
  // must still fail with gift_bad_response. An empty error code counts as none, and a body that is
  // no object gets its message from the HTTP status.
  const std::vector<Case> cases = {
      {"gifts is an object", R"({"status":"success","data":{"gifts":{"id":1}}})", 200, "gift_bad_response", std::nullopt},
      {"an empty code is none", R"({"message":"Not now","error_code":""})", 422, std::nullopt, "Not now"},
      {"a code and a message", R"({"message":"Gone","error_code":"gift_not_found"})", 404, "gift_not_found", "Gone"},
      {"no object at all", R"([1,2])", 500, std::nullopt, MyAPI::_getErrorMessage(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->setRoute("GET", "/gifts", c.body, c.status);
    DataOrFailure<std::vector<Gift>> list = wait(GiftApi::list());
    EXPECT_FALSE(list.isSuccess());
    EXPECT_EQ(list.code(), c.code);
    // The first row names no message, so nothing is claimed about the text in that case.
    if (c.message) {
      EXPECT_EQ(list.message(), c.message);
    }
  }
  server->setRoute("GET", "/gifts", R"({"gifts":[{"id":4},"x",7]})");
  DataOrFailure<std::vector<Gift>> bare = wait(GiftApi::list());
  ASSERT_TRUE(bare.isSuccess()) << "a body without data is the data";
  // Of the three entries only the object becomes a gift, as in the list reader's own test.
  EXPECT_EQ(bare.data()->size(), 1u);

  server->setRoute("GET", "/gifts/5", R"("plain")");
  DataOrFailure<Gift> plain = wait(GiftApi::get(5));
  ASSERT_TRUE(plain.isSuccess());
  EXPECT_EQ(plain.data()->id, 0) << "a success that is no object reads as defaults";

  server->setRoute("GET", "/gifts/catalog", R"({"data":{"enabled":true,"methods":{"a":1}}})");
  // Unlike a single gift, the catalogue does not fall back to defaults here: methods as an object
  // fails the whole reply.
  EXPECT_EQ(wait(GiftApi::catalog()).code(), std::optional<std::string>("gift_bad_response"));
}

TEST_F(GiftApiTlsTest, APromoQuoteIsAskedForTheExactCart) {
  // The cart costs 3999, and 20 percent of it is 799.8. The discount expected below is 799, so the
  // fraction is cut and not rounded, and the total is 3200.
  GiftRoutes::addPromo(world(), "SPRING20", 20);
  DataOrFailure<PromoQuote> quote = wait(GiftApi::quotePromo({.billing = GiftBilling::once,
                                                               .promoCartKey = "cart-1",
                                                               .paymentMethod = "stripe_card",
                                                               .pricingId = 0,
                                                               .promoCode = "  spring20 ",
                                                               .termMonths = 12}));
  ASSERT_TRUE(quote.isSuccess()) << quote.message().value_or("");
  EXPECT_EQ(quote.data()->cartKey(), "cart-1");
  EXPECT_EQ(quote.data()->fullPrice(), 3999);
  EXPECT_EQ(quote.data()->total(), 3999 - 799);
  // A one-off purchase leaves out the billing, and a pricing id of 0 is left out too. The cart key
  // is not sent: it only returns with the quote, to tell which cart the answer belongs to.
  EXPECT_EQ(lastBody("/gifts/quote"),
            (json::Json{{"term_months", 12}, {"payment_method", "stripe_card"}, {"promo_code", "SPRING20"}}));

  DataOrFailure<PromoQuote> renewing = wait(GiftApi::quotePromo({.billing = GiftBilling::subscription,
                                                                  .promoCartKey = "cart-2",
                                                                  .paymentMethod = "paypal",
                                                                  .pricingId = 512,
                                                                  .promoCode = "nope",
                                                                  .termMonths = 12}));
  EXPECT_EQ(renewing.code(), std::optional<std::string>("promo_not_found"));
  EXPECT_EQ(renewing.message(), std::optional<std::string>(MyAPI::tr("promo_not_found"))) << "the code is its own text";
  // For a subscription the billing is added, and the pricing id is sent as text, "512".
  EXPECT_EQ(lastBody("/gifts/quote"), (json::Json{{"term_months", 12},
                                                  {"pricing_id", "512"},
                                                  {"payment_method", "paypal"},
                                                  {"billing", "subscription"},
                                                  {"promo_code", "NOPE"}}));

  server->setRoute("POST", "/gifts/quote", R"({"data":{"total_minor":"much"}})");
  // A successful reply whose amount is no number gives promo_unavailable, so no price is shown
  // from a quote that could not be read.
  EXPECT_EQ(wait(GiftApi::quotePromo({.billing = GiftBilling::once, .promoCode = "X", .termMonths = 1})).code(),
            std::optional<std::string>("promo_unavailable"));
  bool current = false;
  // Forgets the earlier requests, so the emptiness check below speaks only of the next call.
  server->clearRequests();
  // isCurrent is asked before anything is sent: when it already answers false, the call ends as
  // superseded and the server sees no request.
  EXPECT_EQ(wait(GiftApi::quotePromo({.billing = GiftBilling::once, .isCurrent = [&current] { return current; }})).code(),
            std::optional<std::string>(kGiftAccountSuperseded));
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(GiftApiTlsTest, SigningOutWhileTheListLoadsDropsTheList) {
  seed({{"status", "paid"}});
  // The delay holds the reply back for 200 ms, which leaves time to sign out between the request
  // and its answer.
  server->setFault("GET", "/gifts", RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<std::vector<Gift>>> pending = GiftApi::list().future();
  // Waits until the server has the request. Signing out earlier would test a call that was never
  // sent for the old account.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/gifts") == 1; }));
  MyAPI::_clearTokensForAccountChange();
  ASSERT_TRUE(pump(pending));
  // The backend does answer with the paid gift, but the result is replaced by the superseded code
  // and carries no data, so one account's gifts cannot show up under the next.
  EXPECT_EQ(pending.value().code(), std::optional<std::string>(kGiftAccountSuperseded));
  EXPECT_FALSE(pending.value().data().has_value());
}

}  // namespace
}  // namespace korvel::app
