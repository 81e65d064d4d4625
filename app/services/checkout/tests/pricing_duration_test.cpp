// The term of a catalogue price in months, and the body of a subscription-slot order.

#include "app/services/checkout/pricing_duration.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/services/call_results/tests/fake_account_state.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/subscription_slot_order.h"

namespace korvel::app {
namespace {

TEST(PricingDuration, MonthsOfTermAndPeriod) {
  struct Case {
    const char* term;
    const char* period;
    int months;
  };
  const Case cases[] = {
      {"1", "month", 1},        {" 12 ", " Months", 12},  {"2", "Year", 24},          {"1", "yearly", 12},
      {"6 months", "", 6},      {"", "1 month", 1},       {"Annual", "2 years", 24},  {"0", "month", 0},
      {"x", "week", 0},         {"3", "week", 0},         {"1 year 6 months", "", 6}, {"", "", 0},
      {"999999999", "year", INT_MAX},
  };
  for (const Case& c : cases) {
    Pricing p;
    p.term = c.term;
    p.period = c.period;
    EXPECT_EQ(pricingDurationMonths(p), c.months) << "'" << c.term << "' '" << c.period << "'";
  }
}

TEST(SubscriptionSlotOrderBody, NamesOnlyWhatIsGiven) {
  testing::FakeAccountState state;
  const AccountRequestScope scope = captureAccountRequestScope(state);
  setReplacingInvoiceId(std::nullopt);
  EXPECT_EQ(subscriptionSlotOrderBody({.accountScope = scope, .pricingId = "p1"}),
            (json::Json{{"pricing_id", "p1"}, {"use_subscription_slot", true}}));
  setReplacingInvoiceId("  42 ");
  EXPECT_EQ(subscriptionSlotOrderBody({.accountScope = scope,
                                       .cityId = "ber",
                                       .groupId = "de",
                                       .pricingId = "p1",
                                       .vpnTier = "shared",
                                       .protocolId = " Korvel-DRAXO "}),
            (json::Json{{"pricing_id", "p1"},
                        {"group_id", "de"},
                        {"city_id", "ber"},
                        {"use_subscription_slot", true},
                        {"vpn_tier", "shared"},
                        {"protocol_id", "korvel-draxo"},
                        {"replaces_invoice_id", 42}}));
  // A blank protocol and an invoice id that is not a whole number are left out.
  setReplacingInvoiceId("inv-7");
  EXPECT_EQ(subscriptionSlotOrderBody({.accountScope = scope, .pricingId = "p1", .protocolId = "  "}),
            (json::Json{{"pricing_id", "p1"}, {"use_subscription_slot", true}}));
  setReplacingInvoiceId(std::nullopt);
}

}  // namespace
}  // namespace korvel::app
