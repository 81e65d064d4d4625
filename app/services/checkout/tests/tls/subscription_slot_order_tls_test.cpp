// The subscription-slot order against the local HTTPS backend over real TLS: an order that
// takes a free seat, the replaced invoice it names and clears, and how each refusal reads.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/subscription_slot_order.h"
#include "app/services/checkout/subscription_slots.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::refusal;

class SubscriptionSlotOrderTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    setReplacingInvoiceId(std::nullopt);
    orders().setSources(json::Json::array(
        {json::Json{{"managed_by", "gateway"}, {"recurring_id", "r-1"}, {"quantity", 2}, {"free", 1}, {"vpn_tier", "personal"}},
         json::Json{{"managed_by", "apple"}, {"recurring_id", "r-2"}, {"quantity", 3}, {"free", 2}, {"vpn_tier", "shared"}}}));
  }
  void TearDown() override {
    if (active) setReplacingInvoiceId(std::nullopt);
    SignedInTlsTest::TearDown();
  }
  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  SlotOrderResult order(std::string tier = "personal", CurrencyTest isCurrent = {}) {
    return wait(createSubscriptionSlotOrder(
        {.accountScope = scope(), .cityId = "ber", .groupId = "de", .isCurrent = std::move(isCurrent), .pricingId = "m1", .vpnTier = tier}));
  }
};

TEST_F(SubscriptionSlotOrderTlsTest, SlotsAreNarrowedToTheTierAsked) {
  const SubscriptionSlots personal = wait(getSubscriptionSlots({.accountScope = scope(), .tier = "personal"}));
  EXPECT_EQ(personal.quantity, 2);
  EXPECT_EQ(personal.available, 1);
  const SubscriptionSlots shared = wait(getSubscriptionSlots({.accountScope = scope(), .tier = "shared"}));
  EXPECT_EQ(shared.quantity, 3);
  EXPECT_EQ(shared.available, 2);
}

TEST_F(SubscriptionSlotOrderTlsTest, FreeSeatBecomesAServiceAndTheReplacedInvoiceIsCleared) {
  setReplacingInvoiceId("55");
  const SlotOrderResult result = order();
  ASSERT_TRUE(result.ordered()) << result.message.value_or("");
  EXPECT_FALSE(result.message);
  EXPECT_EQ(orders().orders()[0]["replaces_invoice_id"], 55);
  EXPECT_EQ(replacingInvoiceId(), std::nullopt);
  EXPECT_EQ(PurchasedServiceIntent::instance().serviceId(), result.serviceId);

  // The one personal seat is taken now: the next order finds none, and says nothing.
  const SlotOrderResult second = order();
  EXPECT_FALSE(second.ordered());
  EXPECT_TRUE(second.noSlots);
  EXPECT_FALSE(second.message);
  EXPECT_FALSE(orders().orders()[1].contains("replaces_invoice_id"));
}

TEST_F(SubscriptionSlotOrderTlsTest, RefusalsReadAsTheirTexts) {
  struct Case {
    BackendAnswer answer;
    std::string message;
    bool capacity;
  };
  BackendAnswer capacity = refusal(409, "shared_capacity_limited", "full");
  capacity.body["capacity"] = json::Json{{"available_now", 0}, {"max_available", 10}, {"can_grow", true},
                                         {"eta_minutes", 5000000}};
  BackendAnswer preparing = refusal(409, "shared_capacity_preparing", "wait");
  preparing.body["capacity_request"] = json::Json{{"id", 7}, {"state", "waiting"}, {"max_available", 10},
                                                  {"eta_minutes", 5000000}};
  const Case cases[] = {
      {capacity, MyAPI::tr("shared_error_capacity"), true},
      {preparing, MyAPI::tr("shared_error_capacity"), true},
      {refusal(409, "shared_location_mismatch", "wrong place"), MyAPI::tr("shared_error_location"), false},
      {refusal(409, "shared_quantity_locked", "locked"), MyAPI::tr("shared_error_option"), false},
      // An error status shows the status's text, not the body's words.
      {refusal(422, "other_reason", "The backend's own words"), MyAPI::_getErrorMessage(422), false},
      {BackendAnswer{500, json::Json::object()}, MyAPI::_getErrorMessage(500), false},
      {BackendAnswer{200, json::Json{{"status", "error"}, {"message", "Not now"}}}, "Not now", false},
      {BackendAnswer{200, json::Json{{"status", "error"}}}, MyAPI::tr("unexpected_error"), false},
  };
  for (const Case& c : cases) {
    orders().queueOrderAnswer(c.answer);
    const SlotOrderResult result = order("shared");
    EXPECT_FALSE(result.ordered()) << c.message;
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.capacity.has_value(), c.capacity) << c.message;
    if (result.capacity) {
      EXPECT_EQ(result.capacity->capacity.maxAvailable, 10);
      EXPECT_EQ(result.capacity->capacity.etaMinutes, 100000) << "bounded";
    }
  }
}

TEST_F(SubscriptionSlotOrderTlsTest, IdsAreNonEmptyTextsOrIntegers) {
  struct Case {
    json::Json data;
    std::optional<std::string> invoiceId;
    std::optional<std::string> serviceId;
  };
  const Case cases[] = {
      {json::Json{{"invoice_id", 901}, {"service_id", 77}}, "901", "77"},
      {json::Json{{"invoice_id", "inv-9"}, {"service_id", "svc-3"}}, "inv-9", "svc-3"},
      {json::Json{{"invoice_id", "inv-9"}, {"service_id", ""}}, "inv-9", std::nullopt},
      {json::Json{{"invoice_id", "inv-9"}, {"service_id", nullptr}}, "inv-9", std::nullopt},
      {json::Json{{"invoice_id", "inv-9"}, {"service_id", 1.5}}, "inv-9", std::nullopt},
      {json::Json{{"invoice_id", "inv-9"}, {"service_id", true}}, "inv-9", std::nullopt},
      {json::Json{{"invoice_id", ""}, {"service_id", "svc-3"}}, std::nullopt, std::nullopt},
      {json::Json{{"invoice_id", "  "}, {"service_id", "svc-3"}}, std::nullopt, std::nullopt},
      {json::Json{{"service_id", "svc-3"}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    orders().queueOrderAnswer(BackendAnswer{200, json::Json{{"status", "success"}, {"data", c.data}}});
    const SlotOrderResult result = order();
    EXPECT_EQ(result.invoiceId, c.invoiceId) << c.data.dump();
    EXPECT_EQ(result.serviceId, c.serviceId) << c.data.dump();
    EXPECT_EQ(result.ordered(), c.invoiceId && c.serviceId) << c.data.dump();
    // Without an invoice nothing was ordered: the user is told so.
    EXPECT_EQ(result.message.has_value(), !c.invoiceId) << c.data.dump();
    EXPECT_NE(PurchasedServiceIntent::instance().serviceId(), std::optional<std::string>("")) << "no empty service kept";
  }
}

TEST_F(SubscriptionSlotOrderTlsTest, CallerThatMovedOnGetsTheAccountChangedText) {
  const SlotOrderResult result = order("personal", [] { return false; });
  EXPECT_FALSE(result.ordered());
  EXPECT_EQ(result.message, MyAPI::tr("promo_account_changed"));
  EXPECT_TRUE(orders().orders().empty()) << "nothing is sent for a caller that moved on";
}

}  // namespace
}  // namespace korvel::app
