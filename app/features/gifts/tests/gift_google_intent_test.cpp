// The Google Play gift intents and quote as read from the backend, the quote's price check
// against a loaded store offer, and the bodies of the two Google Play intent calls.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/records/gift_google_intent.h"
#include "app/features/gifts/records/gift_google_quote.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

constexpr const char* kThreeMonths = "app.korvelvpn.gift.3months.q1";
// The start of the sample quote's window; the tests also use it as the current time.
constexpr const char* kObserved = "2027-01-02T10:00:00Z";

// A quote that passes every rule, with a window of exactly 15 minutes. The tests change one field
// at a time, so a refusal can come only from that field.
Json validQuote() {
  return Json{{"version", 2},
              {"quantity", 1},
              {"price_basis", "PLAY_OFFER_LISTING"},
              {"product_id", kThreeMonths},
              {"term_months", 3},
              {"amount_micros", 9990000},
              {"currency", "EUR"},
              {"region", "DE"},
              {"observed_at", kObserved},
              {"expires_at", "2027-01-02T10:15:00Z"},
              {"source_sha256", std::string(64, 'a')}};
}

// The product matches the one in the embedded quote, which the one-off intent requires; a case
// that changes either must expect a refusal.
Json validIntent() {
  return Json{{"purpose", "gift"},
              {"gift_id", 7},
              {"invoice_id", "42"},
              {"product_id", kThreeMonths},
              {"service_id", 0},
              {"status", "pending_payment"},
              {"store_account_token", "5f0c2a9e-4b1d-4c3a-9e7f-000000000001"},
              {"quote", validQuote()}};
}

// Built from the one-off reply: the quote goes, a base plan comes in, and the product changes
// because a subscription intent refuses a one-off product.
Json validSubscriptionIntent() {
  Json intent = validIntent();
  intent.erase("quote");
  intent["product_id"] = "app.korvelvpn.gift.sub.3months";
  intent["base_plan_id"] = "gift-3m";
  return intent;
}

// Both results are dereferenced unchecked, so the text must be a valid ISO 8601 moment with its
// zone.
time::WallTime at(const char* text) { return *time::toWallTime(*time::parseIso8601(text)); }

// Overwrites one field of the valid quote per case and expects either a parsed quote or the one
// fixed error text.
TEST(GiftGoogleQuoteTest, AQuoteThatBreaksARuleIsRefused) {
  struct Case {
    const char* name;
    const char* key;
    Json value;
    bool accepted;
  };
  // The 12-month product is refused because term_months stays 3. The expiry is compared as a
  // moment, not as text: 11:15 at +01:00 is 10:15 UTC, 15 minutes after the observation and still
  // accepted, while 10:16 UTC is too late.
  const Case cases[] = {
      {"as sent", "version", 2, true},
      {"version 1", "version", 1, false},
      {"two units", "quantity", 2, false},
      {"another basis", "price_basis", "PLAY_BILLING", false},
      {"the product of another term", "product_id", "app.korvelvpn.gift.12months.q1", false},
      {"amount as text", "amount_micros", "9990000", false},
      {"amount 0", "amount_micros", 0, false},
      {"lower-case currency", "currency", "eur", false},
      {"three-letter region", "region", "DEU", false},
      {"short digest", "source_sha256", std::string(63, 'a'), false},
      {"upper-case digest", "source_sha256", std::string(64, 'A'), false},
      {"expiry without zone", "expires_at", "2027-01-02T10:15:00", false},
      {"expiry at 15 minutes with an offset", "expires_at", "2027-01-02T11:15:00+01:00", true},
      {"expiry at 16 minutes", "expires_at", "2027-01-02T10:16:00Z", false},
      {"expiry at the observation", "expires_at", kObserved, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json quote = validQuote();
    quote[c.key] = c.value;
    if (c.accepted) {
      EXPECT_EQ(GiftGoogleQuote::fromJson(quote).amountMicros, 9990000);
    } else {
      // EXPECT_THROW checks only the type, so the inner catch compares the message and rethrows
      // for the outer check to see.
      EXPECT_THROW(
          {
            try {
              GiftGoogleQuote::fromJson(quote);
            } catch (const std::runtime_error& e) {
              EXPECT_STREQ(e.what(), "Invalid Google gift quote");
              throw;
            }
          },
          std::runtime_error);
    }
  }
}

// Checks a parsed quote against store offers that each differ from the matching one in a single
// respect, and against moments around both ends of the window.
TEST(GiftGoogleQuoteTest, AdmitsOnlyTheQuotedListingWithinItsWindow) {
  const GiftGoogleQuote quote = GiftGoogleQuote::fromJson(validQuote());
  // The price of 9.99 equals the quoted 9990000 micros, as one unit is 1000000 micros.
  const StoreOffer listed{.details = {.id = kThreeMonths,
                                      .price = "9,99 €",
                                      .rawPrice = 9.99,
                                      .currencyCode = "EUR",
                                      .productType = StoreProductType::inapp,
                                      .oneTimeOffer = StoreOneTimeOfferDetails{.priceAmountMicros = 9990000, .currencyCode = "EUR"}},
                          .price = "9,99 €"};
  struct Case {
    const char* name;
    StoreOffer offer;
    const char* region;
    const char* now;
    bool admitted;
  };
  // Only the one-time offer's amount changes here; rawPrice still says 9.99. The refusal therefore
  // shows that the one-time offer is what gets compared. The currency case below works the same
  // way.
  StoreOffer dearer = listed;
  dearer.details.oneTimeOffer->priceAmountMicros = 10990000;
  StoreOffer otherCurrency = listed;
  otherCurrency.details.oneTimeOffer->currencyCode = "USD";
  StoreOffer appStore = listed;
  // An empty product type stands for an offer that does not come from Google Play.
  appStore.details.productType.reset();
  StoreOffer subscription = listed;
  subscription.details.productType = StoreProductType::subs;
  StoreOffer trial = listed;
  trial.trial = true;
  StoreOffer noOneTimeOffer = listed;
  noOneTimeOffer.details.oneTimeOffer.reset();
  // The window includes its start and excludes its end: 10:00:00 and 10:14:59 are admitted,
  // 10:15:00 is not.
  const Case cases[] = {
      {"at the observation", listed, "DE", kObserved, true},
      {"a second before the end", listed, "DE", "2027-01-02T10:14:59Z", true},
      {"at the end", listed, "DE", "2027-01-02T10:15:00Z", false},
      {"before the observation", listed, "DE", "2027-01-02T09:59:59Z", false},
      {"another region", listed, "AT", kObserved, false},
      {"another price", dearer, "DE", kObserved, false},
      {"another currency", otherCurrency, "DE", kObserved, false},
      {"not a Google Play product", appStore, "DE", kObserved, false},
      {"a subscription", subscription, "DE", kObserved, false},
      {"a trial", trial, "DE", kObserved, false},
      {"no one-time offer", noOneTimeOffer, "DE", kObserved, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote.admits(c.offer, c.region, at(c.now)), c.admitted);
  }
}

// Runs both intent readers through one table, since they share the store intent rules but differ
// in details: a missing service id passes only for a subscription, and each reader has its own
// error text.
TEST(GiftGoogleIntentTest, EachIntentKeepsItsOwnRules) {
  struct Case {
    const char* name;
    bool subscription;
    const char* key;
    Json value;  // null with `erase`: the key is left out
    bool erase;
    const char* refusal;  // none: accepted
  };
  // A broken quote keeps the quote's own error text, while a product that differs from a valid
  // quote is an error of the intent. The bad token breaks a rule shared by all store intents, yet
  // is reported with the subscription's text.
  const Case cases[] = {
      {"one-off as sent", false, "gift_id", 7, false, nullptr},
      {"one-off without quote", false, "quote", nullptr, true, "Missing Google gift quote"},
      {"one-off with a broken quote", false, "quote", Json{{"version", 2}}, false, "Invalid Google gift quote"},
      {"one-off for another product than quoted", false, "product_id", "app.korvelvpn.gift.12months.q1", false,
       "Invalid gift intent"},
      {"one-off without service id", false, "service_id", nullptr, true, "Invalid gift intent"},
      {"one-off with service id 5", false, "service_id", 5, false, "Invalid gift intent"},
      {"subscription as sent", true, "gift_id", 7, false, nullptr},
      {"subscription without service id", true, "service_id", nullptr, true, nullptr},
      {"subscription with service id 5", true, "service_id", 5, false, "Invalid gift subscription intent"},
      {"subscription without base plan", true, "base_plan_id", "", false, "Invalid gift subscription intent"},
      {"subscription of a one-off product", true, "product_id", kThreeMonths, false, "Invalid gift subscription intent"},
      {"subscription with a bad token", true, "store_account_token", "nope", false, "Invalid gift subscription intent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reply for each case, so no change carries over to the next.
    Json reply = c.subscription ? validSubscriptionIntent() : validIntent();
    if (c.erase) {
      reply.erase(c.key);
    } else {
      reply[c.key] = c.value;
    }
    // Wrapped in a lambda so that accepted and refused cases run the same parse. When parsing
    // throws, the field comparison is never reached.
    auto read = [&] {
      if (c.subscription) {
        EXPECT_EQ(GiftGoogleSubscriptionIntent::fromJson(reply).basePlanId, "gift-3m");
      } else {
        EXPECT_EQ(GiftGoogleIntent::fromJson(reply).quote.region, "DE");
      }
    };
    if (!c.refusal) {
      read();
      continue;
    }
    try {
      read();
      // Reached only if nothing was thrown; without it, a wrongly accepted reply would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
  }
}

// Compares the serialized text, so the order of the fields is fixed along with their values.
TEST(GiftGoogleIntentTest, TheBodiesSendTheRegionAndPromoAsEachCallSays) {
  const GiftIntentForm form{.termMonths = 3, .recipientName = " Ann ", .email = "ann@example.com", .copyToMe = true};
  const Json once = GiftApi::googleIntentBody({.form = form, .idempotencyKey = "k", .storeRegion = "DE"});
  // The name arrives trimmed and the language filled in, which shows that the body is made from
  // the normalized form. No moment was chosen, so delivery carries no entry for one.
  EXPECT_EQ(once.dump(), R"({"term_months":3,"store_region":"DE","idempotency_key":"k","recipient_name":"Ann",)"
                         R"("message":"","sender_name":"","lang":"en","design":"jelly",)"
                         R"("delivery":{"email":"ann@example.com","copy_to_me":true}})");
  EXPECT_EQ(GiftApi::googleIntentBody({.form = form, .idempotencyKey = "k"})["store_region"], "")
      << "the one-off body always carries the region";

  Json sub = GiftApi::googleSubscriptionIntentBody({.form = form, .idempotencyKey = "k"});
  // The first key is checked on its own because the subscription body opens with the billing
  // marker.
  EXPECT_EQ(sub.begin().key(), "billing");
  EXPECT_EQ(sub["billing"], "subscription");
  EXPECT_FALSE(sub.contains("store_region")) << "an unknown region is left out";
  EXPECT_FALSE(sub.contains("promo_code"));
  // The promo code and the offer id travel as a pair; this call gives only the code.
  sub = GiftApi::googleSubscriptionIntentBody({.form = form, .idempotencyKey = "k", .storeRegion = "DE", .promoCode = "SPRING"});
  EXPECT_FALSE(sub.contains("promo_code")) << "a code without its offer id is not sent";
  sub = GiftApi::googleSubscriptionIntentBody(
      {.form = form, .idempotencyKey = "k", .storeRegion = "DE", .promoCode = "SPRING", .storeOfferId = "spring-offer"});
  const std::string start =
      R"({"billing":"subscription","promo_code":"SPRING","store_offer_id":"spring-offer","term_months":3,"store_region":"DE",)";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the rest of the body is left unchecked.
  EXPECT_EQ(sub.dump().rfind(start, 0), 0u) << sub.dump();
}

}  // namespace
}  // namespace korvel::app
