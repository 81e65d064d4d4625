// The gateway-unavailable sheet on a page opened against the local backend: it opens after the
// frame that follows the failed order, offers the alternatives, and a choice pays with the
// other method through a new order; a dismissal keeps the answer for the page's hint.

#include <gtest/gtest.h>

#include <string>

#include "app/pages/subscription/rescue/gateway_alternatives.h"
#include "app/pages/subscription/rescue/tests/tls/rescue_world.h"
#include "app/widgets/checkout/gateway/gateway_unavailable_sheet.h"

namespace korvel::app {
namespace {

using namespace rescue_testing;

// Longer than the sheet takes to slide in or out.
constexpr std::chrono::milliseconds kSheetMotion{600};

// Puts a gateway-unavailable answer straight into the page's state, schedules the sheet, and then
// chooses, dismisses or reopens it. Because the answer is written by hand, no order has to fail at
// the backend first. The tests read the outcome from the page's fields, from the action log and
// from the backend's order list. After a tap or a pop, time is advanced past the sheet's motion
// before the next check, since the sheet leaves the screen gradually.
class GatewayAlternativesTest : public RescueTlsTest {
 protected:
  // A one-time card order the backend refused because the card gateway is down.
  SubscriptionPageState& afterUnavailableCardGateway() {
    SubscriptionPageState& page = openPage();
    page._checkoutCountry = "DE";
    // The cart has to agree with the answer written below: a one-time order whose method,
    // stripe_card, is the one that failed.
    page._webRecurring = false;
    page._webModeChosen = true;
    page._webMethod = "stripe_card";
    page._gatewayUnavailable = GatewayUnavailable{
        .method = "stripe_card", .alternatives = {{.method = "paypal"}, {.method = "cryptomus"}}, .subscribe = false};
    // Recording the offer and opening the sheet are separate steps with separate log entries, so
    // the tests can count each one on its own.
    recordGatewayAlternativeShown(page, *page._gatewayUnavailable);
    scheduleGatewaySheet(page);
    // A non-fatal check is needed here: the helper returns a reference, and gtest's ASSERT macros
    // compile only in functions that return void.
    EXPECT_TRUE(world().settle([&] { return world().shows(GatewayUnavailableSheet::kKey); })) << "the sheet opens";
    world().advance(kSheetMotion);
    return page;
  }
};

TEST_F(GatewayAlternativesTest, ChoosingAnotherMethodPaysThroughANewOrderWithIt) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterUnavailableCardGateway();
  EXPECT_TRUE(page._gatewaySheetOpen);
  EXPECT_TRUE(world().shows("gateway-alternative-paypal"));
  EXPECT_TRUE(world().shows("gateway-alternative-cryptomus"));
  EXPECT_FALSE(world().shows(GatewayUnavailableSheet::kPayOnceKey)) << "the order was one-time already";
  ASSERT_EQ(actions("gateway_alternative_shown").size(), 1u);
  // The state field tells the two kinds of offer apart: other_methods here, one_time_offered when
  // a failed subscription can be paid once.
  EXPECT_NE(actions("gateway_alternative_shown")[0].find("state=other_methods"), std::string::npos);
  ASSERT_EQ(actions("gateway_sheet_opened").size(), 1u);
  // kind=auto marks a sheet opened by the schedule; one reopened from the page's hint logs
  // kind=hint.
  EXPECT_NE(actions("gateway_sheet_opened")[0].find("kind=auto method=stripe_card reason=gateway_unavailable"),
            std::string::npos)
      << actions("gateway_sheet_opened")[0];
  world().tap("gateway-alternative-paypal");
  world().advance(kSheetMotion);
  ASSERT_TRUE(world().settle([&] {
    // The whole list is searched, and the empty default lets an order without a payment_method be
    // passed over.
    for (const json::Json& order : backendOrders()) {
      if (order.value("payment_method", "") == "paypal") return true;
    }
    return false;
  })) << "a new order with the chosen method";
  EXPECT_FALSE(page._gatewaySheetOpen);
  EXPECT_FALSE(page._gatewayUnavailable) << "the answer is used up";
  EXPECT_EQ(page._webMethod, "paypal");
  // A choice on the sheet counts as the buyer's own pick, which withdrawTrialForCrypto later
  // respects while the method is still offered.
  EXPECT_TRUE(page._webMethodTouched);
  ASSERT_EQ(actions("gateway_alternative_chosen").size(), 1u);
  EXPECT_NE(actions("gateway_alternative_chosen")[0].find("method=paypal source=stripe_card"), std::string::npos);
  ASSERT_TRUE(world().settle([&] { return !browser.opened.empty(); })) << "its payment page opens";
}

TEST_F(GatewayAlternativesTest, ADismissedSheetKeepsTheAnswerAndTheHintOpensItAgain) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = afterUnavailableCardGateway();
  // Popping the route closes the sheet without a choice, so the answer must survive for the second
  // opening.
  world().navigator().pop();
  world().advance(kSheetMotion);
  ASSERT_TRUE(world().settle([&] { return !page._gatewaySheetOpen; }));
  EXPECT_TRUE(page._gatewayUnavailable);
  EXPECT_EQ(actions("gateway_sheet_dismissed").size(), 1u);

  // The task is kept because its future is checked at the end: it becomes ready once this second
  // sheet has been closed.
  toolkit::async::Task<void> again = openGatewayUnavailableSheet(page.self(), "hint");
  ASSERT_TRUE(world().settle([&] { return world().shows(GatewayUnavailableSheet::kKey); }));
  ASSERT_EQ(actions("gateway_sheet_opened").size(), 2u);
  EXPECT_NE(actions("gateway_sheet_opened").back().find("kind=hint"), std::string::npos);
  toolkit::async::Task<void> twice = openGatewayUnavailableSheet(page.self(), "hint");
  // Checked without settling: a call made while a sheet is open finishes at once and logs no
  // further opening.
  EXPECT_TRUE(twice.future().isReady()) << "one sheet at a time";
  EXPECT_EQ(actions("gateway_sheet_opened").size(), 2u);
  world().navigator().pop();
  world().advance(kSheetMotion);
  ASSERT_TRUE(world().settle([&] { return again.future().isReady(); }));
}

TEST_F(GatewayAlternativesTest, AFailedSubscriptionIsOfferedOnceWithItsPrice) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._checkoutCountry = "RU";
  page._webRecurring = true;
  // The sheet's price comes from the selected plan, so the list and the selected id must match;
  // one place at 4.99 gives "4.99 USD".
  page._webPricing = std::vector<Pricing>{
      Pricing{.id = "p1", .price = "4.99", .currency = "USD", .term = "1", .period = "month", .pricingId = "p1"}};
  page._selectedPricingId = "p1";
  // No other methods are listed. The recurring cart, subscribe and oneTimeAvailable together are
  // what make the same method available as a single payment.
  page._gatewayUnavailable =
      GatewayUnavailable{.method = "payssion_sbp_ru", .subscribe = true, .oneTimeAvailable = true};
  recordGatewayAlternativeShown(page, *page._gatewayUnavailable);
  ASSERT_EQ(actions("gateway_alternative_shown").size(), 1u);
  EXPECT_NE(actions("gateway_alternative_shown")[0].find("state=one_time_offered"), std::string::npos);
  scheduleGatewaySheet(page);
  ASSERT_TRUE(world().settle([&] { return world().shows(GatewayUnavailableSheet::kPayOnceKey); }));
  world().advance(kSheetMotion);
  EXPECT_GE(find::text("4.99 USD", /*substring=*/true).count(), 1u) << "the one-time price";
  world().screenshot("subscription_gateway_sheet_one_time");
  world().tap(GatewayUnavailableSheet::kPayOnceKey);
  world().advance(kSheetMotion);
  ASSERT_TRUE(world().settle([&] { return !page._gatewaySheetOpen; }));
  EXPECT_FALSE(page._webRecurring) << "the choice switches to a one-time payment";
  EXPECT_FALSE(page._trialSelected);
  EXPECT_TRUE(page._webModeChosen);
  // Paying once changes the mode only; the method that failed as a subscription is kept.
  EXPECT_EQ(page._webMethod, "payssion_sbp_ru");
  // Waiting for the busy flag as well as the browser lets the checkout finish before the test
  // ends.
  ASSERT_TRUE(world().settle([&] { return !page._webBusy && !browser.opened.empty(); }));
}

TEST_F(GatewayAlternativesTest, PicturesOfTheSheetInEnglishAndArabic) {
  if (!active) GTEST_SKIP();
  for (const char* language : {"en", "ar"}) {
    for (ui::Size size : {kNarrow, kWide}) {
      SCOPED_TRACE(std::string(language) + (size.width > kNarrow.width ? " wide" : " narrow"));
      // The world is replaced before the page is opened, so the page is built in this language and
      // size; two languages and two sizes give four pictures.
      useWorld({language, 1}, size);
      afterUnavailableCardGateway();
      const std::filesystem::path shot = world().screenshot("subscription_gateway_sheet");
      EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
    }
  }
}

}  // namespace
}  // namespace korvel::app
