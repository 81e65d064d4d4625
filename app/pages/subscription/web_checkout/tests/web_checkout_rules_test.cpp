// The web checkout's own rules without a backend: what the order call is handed for each
// tariff, mode and quantity, the web message's stamps, the product ids "checkout_opened"
// reports, how a link is written to the log, the crypto gateway's recognition, when a return
// proves a payment, and the handoff's term and location.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/pages/subscription/web_checkout/web_order_inputs.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/rescue/binding_rescue.h"

namespace korvel::app {
namespace {

using pricing_testing::DetachedPage;
using pricing_testing::packageWith;
using pricing_testing::plan;
using pricing_testing::sharedQuote;

// Each row sets the page's choices directly and compares the inputs built from them. Quantity
// counts only for subscriptions: 3 seats stay 3 when recurring but become 1 in a one-time order. A
// trial is likewise requested only in recurring mode.
TEST(WebOrderInputs, TariffModeAndQuantityDecideWhatTheOrderCarries) {
  struct Case {
    std::string name;
    bool shared;
    bool recurring;
    int webQuantity;
    bool trial;
    // Expected.
    bool subscribe;
    int quantity;
    std::string tier;
    // Empty for the personal tier, where the order names no protocol; the shared tier must name
    // one.
    std::optional<std::string> protocol;
    bool trialRequest;
  };
  const std::vector<Case> cases = {
      {"personal subscription of 3 seats", false, true, 3, false, true, 3, "personal", std::nullopt, false},
      {"personal one-time order", false, false, 3, false, false, 1, "personal", std::nullopt, false},
      {"personal subscription with trial", false, true, 1, true, true, 1, "personal", std::nullopt, true},
      {"trial is no request in one-time mode", false, false, 1, true, false, 1, "personal", std::nullopt, false},
      {"shared subscription above the seat limit", true, true, 9, false, true, 5, "shared", "korvel-draxo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shared quote carries a seat limit of 5, which is what cuts the 9 seats of the last row
    // down to 5.
    DetachedPage page({.package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00", true, 5))}),
                       .countryCode = "nl",
                       .cityId = "ams"});
    page->_sharedTier = c.shared;
    page->_webRecurring = c.recurring;
    page->_webQuantity = c.webQuantity;
    page->_trialSelected = c.trial;
    page->_webMethod = "paypal";
    // An arbitrary revision that must come out unchanged as the one the order expects, so the
    // order stays tied to the account the page was showing.
    page->_trialPageAccountRevision = 7;
    const Pricing chosen = page.operator*().props().package.pricing.front();
    const WebOrderInputs inputs = webOrderInputs(*page, chosen);
    EXPECT_EQ(inputs.subscribe, c.subscribe);
    // The mode is held twice, beside the arguments and inside them, and the two must agree.
    EXPECT_EQ(inputs.args.subscribe, c.subscribe);
    EXPECT_EQ(inputs.args.quantity, c.quantity);
    EXPECT_EQ(inputs.args.vpnTier, c.tier);
    EXPECT_EQ(inputs.args.protocolId, c.protocol);
    EXPECT_EQ(inputs.args.trial, c.trialRequest);
    EXPECT_EQ(inputs.args.paymentMethod, "paypal");
    EXPECT_EQ(inputs.args.pricingId, "m1");
    EXPECT_EQ(inputs.args.groupId, "nl");
    EXPECT_EQ(inputs.args.cityId, "ams");
    EXPECT_EQ(inputs.args.expectedAccountRevision, 7);
    EXPECT_TRUE(inputs.args.ruOpenCheck);
    // The page was given no promo quote, so the order must go out without a code.
    EXPECT_FALSE(inputs.args.promoCode) << "no valid promo quote";
  }
}

TEST(WebOrderInputs, SeatsTakenOnTheCapacitySheetReplaceTheQuantityOnlyForThatCall) {
  WebOrderInputs inputs;
  inputs.args.quantity = 5;
  inputs.args.promoCode = "SPRING";
  inputs.args.promoQuoteId = "q-1";
  // With no seats passed, the quantity of the inputs stands. With 2 passed, that call alone
  // carries 2, while the inputs keep 5 for a later attempt.
  EXPECT_EQ(webOrderArgs(inputs, std::nullopt, false).quantity, 5);
  const CreateOrderArgs fewer = webOrderArgs(inputs, 2, true);
  EXPECT_EQ(fewer.quantity, 2);
  EXPECT_TRUE(fewer.acceptClosed);
  EXPECT_EQ(inputs.args.quantity, 5) << "the inputs keep their own quantity";

  // The code and its quote id are dropped together, so no quote id is left without its code. The
  // quantity is untouched.
  const WebOrderInputs plain = withoutPromo(inputs);
  EXPECT_FALSE(plain.args.promoCode);
  EXPECT_FALSE(plain.args.promoQuoteId);
  EXPECT_EQ(plain.args.quantity, 5);
}

// The stamp pairs the account revision passed in with a serial that grows by one for each error.
// Starting from 4, two errors give 5 and 6, and the notes and the clearing after them leave it at
// 6.
TEST(WebMessage, OnlyAnErrorWithATextTakesAFreshStamp) {
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1)})});
  page->_noticeSerial = 4;
  page->_promoFailureShown = true;
  // A block and a promo failure are set beforehand so that the test can see the first message
  // remove both.
  page->_webPromoBlock = PromoBlock("inv-1", std::nullopt, "unpaid_order");

  setWebMessage(*page, "unexpected_error", 3);
  EXPECT_EQ(page->_webMessage, "unexpected_error");
  ASSERT_TRUE(page->_webMessageStamp);
  EXPECT_EQ(page->_webMessageStamp->revision, 3);
  EXPECT_EQ(page->_webMessageStamp->serial, 5);
  EXPECT_FALSE(page->_webPromoBlock) << "a new message drops the promo block";
  EXPECT_FALSE(page->_promoFailureShown);

  // The text and revision are unchanged, so the serial is the one thing that tells this error from
  // the previous one.
  setWebMessage(*page, "unexpected_error", 3);
  EXPECT_EQ(page->_webMessageStamp->serial, 6) << "the same error again is shown again";

  // Turning the error off removes the stamp but does not make the message a note; that takes the
  // separate info flag, set in the next call.
  setWebMessage(*page, "checkout_pending", 3, {.error = false});
  EXPECT_FALSE(page->_webMessageStamp);
  EXPECT_FALSE(page->_webMessageIsInfo);
  setWebMessage(*page, "trial refused", 3, {.error = false, .info = true});
  EXPECT_TRUE(page->_webMessageIsInfo);
  setWebMessage(*page, std::nullopt, 3);
  EXPECT_FALSE(page->_webMessage);
  EXPECT_FALSE(page->_webMessageStamp);
  // Three calls without an error have passed since the serial reached 6, and none of them used up
  // a number.
  EXPECT_EQ(page->_noticeSerial, 6);
}

TEST(CheckoutOpened, ProductIdsFollowTheTermAndTheMode) {
  struct Case {
    int months;
    bool subscribe;
    std::string id;
  };
  // One month is written "month" without a number, while other terms carry theirs, as in
  // "3months". The mode changes the word before the term, and a term of 2 months gets an id by the
  // same pattern.
  const std::vector<Case> cases = {
      {1, false, "app.korvelvpn.purchase.month"},      {1, true, "app.korvelvpn.subscription.month"},
      {3, true, "app.korvelvpn.subscription.3months"}, {12, false, "app.korvelvpn.purchase.12months"},
      {2, true, "app.korvelvpn.subscription.2months"}, {2, false, "app.korvelvpn.purchase.2months"}};
  for (const Case& c : cases) EXPECT_EQ(storeProductId(c.months, c.subscribe), c.id) << c.months << c.subscribe;

  // The plans are kept in this order because the checks below pick them by index: first 6 months,
  // then 2.
  DetachedPage page({.package = packageWith({plan("m6", "20.00", 6), plan("m2", "8.00", 2)})});
  page->_sharedTier = true;
  const std::vector<Pricing>& plans = page.operator*().props().package.pricing;
  EXPECT_NE(checkoutOpenedProductId(*page, plans[0], true).find("shared"), std::string::npos)
      << "a shared 6-month subscription reports the shared store id";
  // When the shared tier has no id of its own for a term, the ordinary subscription id is
  // reported, so the event still names a product.
  EXPECT_EQ(checkoutOpenedProductId(*page, plans[1], true), "app.korvelvpn.subscription.2months")
      << "a shared 2-month plan has no shared store id";
}

TEST(PageLaunch, TheLogNamesOnlyTheSchemeAndHostOfALink) {
  struct Case {
    std::string url;
    std::string logged;
  };
  // Path, query and fragment are dropped, and so is the port: the second link loses its 8443. The
  // scheme is written in lower case while the host keeps its spelling. A link without a host
  // leaves the scheme and a colon, and text that does not parse, or is empty, becomes a fixed
  // placeholder.
  const std::vector<Case> cases = {
      {"https://pay.example.test/pay/inv-1?token=abc#frag", "https://pay.example.test"},
      {"HTTPS://Pay.Example.TEST:8443/x", "https://Pay.Example.TEST"},
      {"javascript:alert(1)", "javascript:"},
      {"not a link", "<unreadable link>"},
      {"", "<unreadable link>"},
  };
  for (const Case& c : cases) EXPECT_EQ(urlForLog(c.url), c.logged) << c.url;
}

TEST(PaymentReturn, CryptoGatewayIsKnownByItsMethodOrItsLinkInAnyCase) {
  // The method alone is enough here, as the link gives no hint. The next check is the reverse: an
  // unrelated method with the name in the link's host, in mixed case.
  EXPECT_TRUE(isCryptomusPayment("cryptomus", "https://gw.example.test/x"));
  EXPECT_TRUE(isCryptomusPayment("stripe_card", "https://pay.CryptoMus.example/x"));
  // Part of the name in the path is not enough to match.
  EXPECT_FALSE(isCryptomusPayment("stripe_card", "https://pay.example.test/crypto"));
}

TEST(PaymentReturn, OnlyANewOrExtendedServiceAgainstAKnownBaselineProvesAPayment) {
  const auto service = [](const std::string& id, const std::string& paidUntil) {
    return ActiveService::fromJson(json::Json{{"id", id}, {"paid_until", paidUntil}});
  };
  const ActiveServiceList before{service("1", "2026-01-01")};
  // The baseline is what the account had when the payment page opened. The known flag separates a
  // list that was read from one that was not.
  const ServicesAtOpening baseline{.fingerprints = serviceFingerprints(before), .count = 1, .known = true};
  EXPECT_FALSE(paymentSeen(baseline, before));
  EXPECT_TRUE(paymentSeen(baseline, {service("1", "2026-01-01"), service("2", "2026-02-01")})) << "a new service";
  // The count is still 1, so the payment shows only in the fingerprint, which has to change with
  // the paid-until date.
  EXPECT_TRUE(paymentSeen(baseline, {service("1", "2027-01-01")})) << "the same service paid further";
  EXPECT_FALSE(paymentSeen(baseline, {})) << "a service gone is no payment";
  EXPECT_FALSE(paymentSeen(ServicesAtOpening{}, {service("1", "2026-01-01")}))
      << "without a baseline every service would look new: nothing is proved";
}

TEST(PaymentReturn, AChangedServiceProvesThePaymentOnlyWithTheOrdersInvoiceGoneFromThePendingOrders) {
  const auto service = [](const std::string& id, const std::string& paidUntil) {
    return ActiveService::fromJson(json::Json{{"id", id}, {"paid_until", paidUntil}});
  };
  // Returns an optional so that a list that was read and is empty can be told from one that could
  // not be read; the two must lead to different verdicts.
  const auto pendingOf = [](std::vector<std::string> ids) {
    std::vector<PendingOrder> orders;
    for (const std::string& id : ids) orders.push_back(*PendingOrder::fromJson(json::Json{{"invoice_id", id}}));
    return std::optional<std::vector<PendingOrder>>(std::move(orders));
  };
  // Invoice 7 counts as gone because the list was read and holds just 8. Failing to find it proves
  // something only with a list that was read and an invoice to look for.
  EXPECT_TRUE(invoiceLeftPending(pendingOf({"8"}), "7"));
  EXPECT_FALSE(invoiceLeftPending(pendingOf({"8", "7"}), "7")) << "still unpaid";
  EXPECT_FALSE(invoiceLeftPending(std::nullopt, "7")) << "pending orders not read";
  EXPECT_FALSE(invoiceLeftPending(pendingOf({}), std::nullopt)) << "no invoice to look for";
  EXPECT_FALSE(invoiceLeftPending(pendingOf({}), "")) << "no invoice to look for";

  const ActiveServiceList before{service("1", "2026-01-01"), service("2", "2026-06-01")};
  const ServicesAtOpening baseline{.fingerprints = serviceFingerprints(before), .count = 2, .known = true};
  struct Case {
    const char* name;
    bool invoiceGone;
    ActiveServiceList now;
    bool paid;
  };
  // Payment needs both signs at once: the invoice gone and the services changed. The third to
  // fifth rows have a change without the first sign, and the last has the first sign without a
  // change, so those four are unpaid.
  const std::vector<Case> cases = {
      {"the order's service appeared", true, {before[0], before[1], service("3", "2026-02-01")}, true},
      {"a service paid further", true, {service("1", "2027-01-01"), before[1]}, true},
      {"another service renewed, the order still unpaid", false, {service("1", "2027-01-01"), before[1]}, false},
      {"a stale baseline, the order still unpaid", false, {before[0], service("2", "2026-07-01")}, false},
      {"a service more, the order still unpaid", false, {before[0], before[1], service("3", "2026-02-01")}, false},
      {"the invoice gone, nothing changed", true, before, false},
  };
  for (const Case& c : cases) EXPECT_EQ(orderPaidOnReturn(c.invoiceGone, baseline, c.now), c.paid) << c.name;
  // Even with the invoice gone, a service cannot be called new when there is nothing to compare it
  // with.
  EXPECT_FALSE(orderPaidOnReturn(true, ServicesAtOpening{}, {service("3", "2026-02-01")})) << "no baseline";
}

TEST(OrderHandoff, TermAndLocationOfTheWebsiteOrder) {
  {
    // A country code of one space counts as none. Country and city are then taken from the same
    // entry, so the pair stays together.
    DetachedPage page({.package = packageWith({plan("m1", "5.00", 1)}),
                       .countryCode = " ",
                       .locations = {{.cityId = "ams", .groupId = "nl"}, {.cityId = "ber", .groupId = "de"}}});
    const SubscriptionLocation location = handoffLocation(*page);
    EXPECT_EQ(location.groupId, "nl") << "blank country code: the first of the locations";
    EXPECT_EQ(location.cityId, "ams");
  }
  {
    // A given country code is used as it is, with its city, and no list of locations is needed.
    DetachedPage page({.package = packageWith({plan("m1", "5.00", 1)}), .countryCode = "de", .cityId = "fra"});
    EXPECT_EQ(handoffLocation(*page).groupId, "de");
    EXPECT_EQ(handoffLocation(*page).cityId, "fra");
  }
  {
    // Two terms compete here: 3 months from the selected plan and 6 from the opener. The blocks
    // after this one take the plan away and test each remaining source of a term by itself.
    DetachedPage page(
        {.package = packageWith({plan("m1", "5.00", 1), plan("m3", "13.00", 3)}), .initialTermMonths = 6});
    page->_webRoute = true;
    page->_selectedPricingId = "m3";
    EXPECT_EQ(handoffTermMonths(*page), 3) << "the chosen plan's term comes first";
  }
  {
    DetachedPage page({.package = packageWith({}), .initialTermMonths = 6});
    EXPECT_EQ(handoffTermMonths(*page), 6) << "no plan to choose: the opener's term";
  }
  {
    // Neither a plan nor an opener's term is given, so the 3 months can come only from the pending
    // payment.
    PendingPayment pending;
    pending.termMonths = 3;
    DetachedPage page({.package = packageWith({}), .pendingPayment = pending});
    EXPECT_EQ(handoffTermMonths(*page), 3) << "the pending payment's term";
  }
  {
    // With no plans, opener's term or pending payment, the selected trial yields a term of one
    // month.
    DetachedPage page({.package = packageWith({})});
    page->_trialSelected = true;
    EXPECT_EQ(handoffTermMonths(*page), 1) << "a trial in play";
  }
}

}  // namespace
}  // namespace korvel::app
