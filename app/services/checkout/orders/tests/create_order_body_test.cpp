// The order body built from the inputs, the checkout keys on virtual time, and the small
// readers of the order call (retry-after, failure codes).

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/replacing_invoice.h"
#include "lib/crypto/uuid.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

// The smallest paid order the tests start from. Each test changes what it is about, so a key that
// turns up in a body comes from that change or from these five fields.
CreateOrderArgs base() {
  return {.pricingId = "m1", .currency = "USD", .paymentMethod = "stripe_card", .groupId = "de", .cityId = "ber"};
}

TEST(CreateOrderBodyTest, KeysInOrderEachUnderItsCondition) {
  // The replaced invoice is shared state that createOrderBody reads. Left set by another test, it
  // would add a key to the bodies below.
  setReplacingInvoiceId(std::nullopt);
  struct Case {
    const char* name;
    CreateOrderArgs args;
    Json body;
  };
  // A quantity of 3 on a personal one-time order has no effect on the body: the key stays out.
  CreateOrderArgs personalThree = base();
  personalThree.quantity = 3;
  // Quantity isn't set here, yet the body says 4: for this subscription it follows the number of
  // locations. The third location has an empty city, which is left out instead of being sent as
  // "".
  CreateOrderArgs subscribedFour = base();
  subscribedFour.subscribe = true;
  subscribedFour.locations = {{.cityId = "ber", .groupId = "de"}, {.groupId = "fr"}, {.cityId = "", .groupId = "nl"},
                              {.groupId = "fi"}};
  // With no locations the subscription still sends a quantity, 1. The cleared group and city
  // vanish from the body, and the purchase intent turns from "paid" to "trial".
  CreateOrderArgs trial = base();
  trial.subscribe = true;
  trial.trial = true;
  trial.groupId.clear();
  trial.cityId.clear();
  // The shared tier sends its quantity without a subscription, along with the store keys. The
  // empty offer id is dropped like any other text that says nothing.
  CreateOrderArgs shared = base();
  shared.vpnTier = "shared";
  shared.quantity = 2;
  shared.paymentMethod = "applepay";
  shared.appleAppTransaction = "tx";
  shared.storeTerritory = "USA";
  shared.storeQuoteId = "sq-1";
  shared.storeProductId = "p.shared";
  shared.storeOfferId = "";
  // A referral amount also switches on use_referral_balance. The empty promo quote id and the
  // entry value 0 count as not given, and the protocol goes out trimmed and in lower case.
  CreateOrderArgs extras = base();
  extras.referralAmount = 2.5;
  extras.referralTotal = 7.49;
  extras.promoCode = "SPRING20";
  extras.promoQuoteId = "";
  extras.entryForExit = 0;
  extras.protocolId = "  WireGuard ";
  extras.ruOpenCheck = true;
  extras.acceptClosed = true;
  // A protocol of blanks is empty once trimmed, so no key is sent. The store territory is left out
  // too, because this order isn't of the shared tier.
  CreateOrderArgs blankProtocol = base();
  blankProtocol.protocolId = "   ";
  blankProtocol.entryForExit = 12;
  blankProtocol.storeTerritory = "USA";

  const Case cases[] = {
      {"personal one-time quantity 3 sends no quantity", personalThree,
       Json{{"pricing_id", "m1"}, {"purchase_intent", "paid"}, {"group_id", "de"}, {"city_id", "ber"}, {"currency", "USD"},
            {"payment_method", "stripe_card"}}},
      {"subscription with four locations", subscribedFour,
       Json{{"pricing_id", "m1"},
            {"purchase_intent", "paid"},
            {"group_id", "de"},
            {"city_id", "ber"},
            {"subscribe", true},
            {"quantity", 4},
            {"locations", Json::array({{{"group_id", "de"}, {"city_id", "ber"}}, {{"group_id", "fr"}}, {{"group_id", "nl"}},
                                       {{"group_id", "fi"}}})},
            {"currency", "USD"},
            {"payment_method", "stripe_card"}}},
      {"trial subscription", trial,
       Json{{"pricing_id", "m1"}, {"purchase_intent", "trial"}, {"subscribe", true}, {"quantity", 1}, {"trial", true},
            {"currency", "USD"}, {"payment_method", "stripe_card"}}},
      {"shared store order", shared,
       Json{{"pricing_id", "m1"},
            {"purchase_intent", "paid"},
            {"vpn_tier", "shared"},
            {"group_id", "de"},
            {"city_id", "ber"},
            {"store_product_id", "p.shared"},
            {"store_territory", "USA"},
            {"store_quote_id", "sq-1"},
            {"apple_app_transaction", "tx"},
            {"quantity", 2},
            {"currency", "USD"},
            {"payment_method", "applepay"}}},
      {"referral, promo, protocol and the closed-location flags", extras,
       Json{{"pricing_id", "m1"},
            {"purchase_intent", "paid"},
            {"use_referral_balance", true},
            {"expected_referral_amount", 2.5},
            {"expected_checkout_total", 7.49},
            {"promo_code", "SPRING20"},
            {"group_id", "de"},
            {"city_id", "ber"},
            {"currency", "USD"},
            {"payment_method", "stripe_card"},
            {"protocol_id", "wireguard"},
            {"ru_open_check", true},
            {"accept_closed", true}}},
      {"blank protocol, personal store territory", blankProtocol,
       Json{{"pricing_id", "m1"}, {"purchase_intent", "paid"}, {"group_id", "de"}, {"city_id", "ber"}, {"entry_for_exit", 12},
            {"currency", "USD"}, {"payment_method", "stripe_card"}}},
  };
  // Comparing the dumped texts holds both sides to the same order of keys and the same spelling of
  // numbers, which a comparison of values could let slip.
  for (const Case& c : cases) EXPECT_EQ(createOrderBody(c.args).dump(), c.body.dump()) << c.name;
}

TEST(CreateOrderBodyTest, ReferralAmountsGoOutAsTheirExactDecimalsInWholeCents) {
  CreateOrderArgs args = base();
  // As a double, 1.10 * 3 is 3.3000000000000003. Sent like that, the amount would no longer be a
  // whole number of cents.
  args.referralAmount = 1.10 * 3;
  args.referralTotal = 1.10 * 3;
  const std::string body = createOrderBody(args).dump();
  // The comma belongs to the search: without it, 3.3000000000000003 would match as well.
  EXPECT_NE(body.find("\"expected_checkout_total\":3.3,"), std::string::npos) << body;
  EXPECT_NE(body.find("\"expected_referral_amount\":3.3,"), std::string::npos) << body;
  // 7.494999 is 749.4999 cents, which rounds down to 749. The next value, 2.005000001, is
  // 200.5000001 cents and rounds up to 201.
  args.referralTotal = 7.494999;
  EXPECT_EQ(createOrderBody(args)["expected_checkout_total"].dump(), "7.49");
  args.referralTotal = 2.005000001;
  EXPECT_EQ(createOrderBody(args)["expected_checkout_total"].dump(), "2.01");
}

TEST(CreateOrderBodyTest, ReplacedInvoiceIsSentAsAWholeNumberOnly) {
  // The id is held as text but sent as a number, so "55" becomes 55. An id such as "inv-55" has no
  // number form, and the key is dropped while the order itself still goes out.
  setReplacingInvoiceId("55");
  EXPECT_EQ(createOrderBody(base())["replaces_invoice_id"], 55);
  setReplacingInvoiceId("inv-55");
  EXPECT_FALSE(createOrderBody(base()).contains("replaces_invoice_id"));
  // Put back to none, since the setting outlives this test.
  setReplacingInvoiceId(std::nullopt);
}

// Runs the key store on a clock the test moves by hand. Keys and time sources are shared by the
// whole process, so both are reset around each test.
class CheckoutKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy must be taken before the clock is swapped in, or TearDown would restore the test's
    // own clock.
    saved = orderTimeSources();
    orderTimeSources().now = [this] { return clock.now(); };
    clearCheckoutKeys();
  }
  void TearDown() override {
    clearCheckoutKeys();
    // The installed function holds a pointer to this fixture, so it has to go before the fixture
    // does.
    orderTimeSources() = saved;
  }
  time::VirtualClock clock;
  OrderTimeSources saved;
};

TEST_F(CheckoutKeyTest, KeyLivesStrictly120SecondsFromItsBirth) {
  const std::string material = checkoutKeyMaterial(3, createOrderBody(base()));
  // The account revision leads the material, so the same body under another revision gets another
  // key.
  EXPECT_EQ(material.substr(0, 2), "3|");
  const std::string key = checkoutKeyFor(material);
  EXPECT_TRUE(crypto::isUuidV4Text(key));
  clock.advance(60s);
  EXPECT_EQ(checkoutKeyFor(material), key);
  // The key's age is now 60 + 60 = 120 s, the last moment at which it is still valid.
  clock.advance(60s);
  EXPECT_EQ(checkoutKeyFor(material), key) << "exactly 120 s old: still the same order";
  // At 120.001 s the key is renewed. Had either earlier read restarted its life, it would be 60 s
  // old at most and still be returned.
  clock.advance(1ms);
  const std::string renewed = checkoutKeyFor(material);
  EXPECT_NE(renewed, key) << "asking again never refreshed the birth time";
  // Forgetting works at once: no time passes, the material is unchanged, and still the next key is
  // a new one.
  forgetCheckoutKey(material);
  EXPECT_FALSE(hasCheckoutKey(material));
  EXPECT_NE(checkoutKeyFor(material), renewed);
}

TEST(CreateOrderReadersTest, RetryAfterIsWholeSecondsClampedToOneToTen) {
  struct Case {
    std::optional<std::string> header;
    std::chrono::seconds wait;
  };
  // Text that isn't a whole number of seconds, such as "2.5" or "-1", gives the default of 3 s.
  // Numbers are clamped, so 0 becomes 1 and 60 becomes 10. The last value is too big for 64 bits
  // and yet lands on the upper limit, not on the default.
  const Case cases[] = {{std::nullopt, 3s}, {"abc", 3s}, {"0", 1s}, {" 7 ", 7s}, {"60", 10s}, {"2.5", 3s},
                        {"-1", 3s},        {"99999999999999999999", 10s}};
  for (const Case& c : cases) {
    toolkit::http::Response response;
    if (c.header) response.headers.set("Retry-After", *c.header);
    EXPECT_EQ(checkoutRetryAfter(&response), c.wait) << c.header.value_or("(none)");
  }
  // No response at all waits as long as a response without the header.
  EXPECT_EQ(checkoutRetryAfter(nullptr), 3s);
}

TEST(CreateOrderReadersTest, FailureCodeMustBeAShortWord) {
  struct Case {
    Json body;
    std::optional<std::string> code;
  };
  // The error_code member is preferred to code. A text with a blank, a number and a body that
  // isn't an object give none, and the length limit lies between 100 and 101 characters.
  const Case cases[] = {
      {Json{{"error_code", "checkout_processing"}, {"code", "other"}}, "checkout_processing"},
      {Json{{"code", "v1.busy-now"}}, "v1.busy-now"},
      {Json{{"error_code", "checkout processing"}}, std::nullopt},
      {Json{{"error_code", std::string(101, 'a')}}, std::nullopt},
      {Json{{"error_code", std::string(100, 'a')}}, std::string(100, 'a')},
      {Json{{"error_code", 409}}, std::nullopt},
      {Json("checkout_processing"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(orderFailureCode(c.body), c.code) << c.body.dump();
  EXPECT_TRUE(isStoreCheckoutMethod("googlepay"));
  EXPECT_FALSE(isStoreCheckoutMethod("paypal"));
  EXPECT_TRUE(trialQuantityLimitFailure(Json{{"error_code", "trial_quantity_limit"}}));
  // This check looks at error_code alone, unlike orderFailureCode, which also accepts the code
  // member.
  EXPECT_FALSE(trialQuantityLimitFailure(Json{{"code", "trial_quantity_limit"}}));
}

}  // namespace
}  // namespace korvel::app
