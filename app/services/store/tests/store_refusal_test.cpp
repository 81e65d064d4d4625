#include "app/services/store/refusal/store_refusal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/store/offer/store_offer.h"
#include "app/services/store/prices/store_price_text.h"

namespace korvel::app {
namespace {

TEST(StoreRefusalTest, TheStoreSaysUnavailableInAnyLetterCase) {
  struct Case {
    std::optional<std::string> detail;
    bool unavailable;
  };
  const Case cases[] = {
      {"BillingUnavailable: code 3", true},        {"billing unavailable", true},
      {"BILLING_UNAVAILABLE", true},               {"ItemUnavailable", true},
      {"serviceUnavailable", true},                {"This item is not available in your country", true},
      {"StoreKitError.networkError", true},        {"Unknown: StoreKit said no", true},
      {"user cancelled", false},                   {std::nullopt, false},
      {"", false},                                 {"billing is unavailable", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((StoreRefusal{.kind = "canceled", .detail = c.detail}.storeSaysUnavailable()), c.unavailable)
        << c.detail.value_or("none");
  }
}

TEST(StoreRefusalTest, ResolutionOffersTheSiteOrAsksTheBackendButNeverBoth) {
  struct Case {
    const char* kind;
    std::optional<std::string> detail;
    bool gatewayAllowed;
    bool offerSite;
    bool askServer;
  };
  const Case cases[] = {
      {"launch_refused", "billingunavailable", true, true, false},
      {"launch_refused", "billingunavailable", false, false, true},
      {"canceled", std::nullopt, true, true, false},
      {"canceled", std::nullopt, false, false, false},
      {"stream_error", "timeout", true, false, false},
      {"platform_exception", std::nullopt, false, false, false},
      {"store_offer_unavailable", std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    const StoreRefusalOutcome outcome = resolveStoreRefusal(StoreRefusal{.kind = c.kind, .detail = c.detail}, c.gatewayAllowed);
    EXPECT_EQ(outcome, (StoreRefusalOutcome{.offerSite = c.offerSite, .gatewayAllowed = c.gatewayAllowed, .askServer = c.askServer}))
        << c.kind << " " << c.detail.value_or("none") << " " << c.gatewayAllowed;
  }
  EXPECT_EQ(storeOfferUnavailableRefusal(), (StoreRefusal{.kind = "store_offer_unavailable"}));
}

TEST(StorePriceTextTest, PlainDecimalTextsOfStorePrices) {
  struct Case {
    double amount;
    const char* text;
  };
  const Case cases[] = {{4.99, "4.99"}, {299.0, "299"}, {0.5, "0.5"}, {4.9999, "4.9999"}, {1990.0, "1990"}, {0.125, "0.125"}};
  for (const Case& c : cases) EXPECT_EQ(storePriceDecimalText(c.amount), c.text) << c.amount;

  EXPECT_EQ(sharedStorePriceText(std::string("4.99"), 0), "4.99");
  EXPECT_EQ(sharedStorePriceText(std::string("4,99"), 4.99), "");
  EXPECT_EQ(sharedStorePriceText(std::string("$4.99"), 4.99), "");
  EXPECT_EQ(sharedStorePriceText(std::nullopt, 299.0), "299");
  EXPECT_EQ(sharedStorePriceText(std::nullopt, -1.0), "");
}

TEST(StoreOfferTest, AFingerprintTellsOffersApartAcrossReloads) {
  const StoreOffer base{.details = {.id = "app.korvelvpn.subscription.month", .price = "$4.99", .rawPrice = 4.99},
                        .price = "$4.99",
                        .period = "P1M"};
  EXPECT_EQ(base.fingerprint(), "app.korvelvpn.subscription.month|$4.99|P1M|false|null|null|apple");
  StoreOffer trial = base;
  trial.trial = true;
  EXPECT_NE(trial.fingerprint(), base.fingerprint());
  StoreOffer intro = base;
  intro.offerId = "intro";
  intro.nextPrice = "$6.99";
  EXPECT_EQ(intro.fingerprint(), "app.korvelvpn.subscription.month|$4.99|P1M|false|intro|$6.99|apple");
  EXPECT_EQ(base.recurringAmount(), "4.99");
}

}  // namespace
}  // namespace korvel::app
