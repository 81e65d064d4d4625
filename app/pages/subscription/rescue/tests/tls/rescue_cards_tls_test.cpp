// The rescue cards where the web action bar places them on a page opened against the local
// backend: which buttons each card shows
// for the last order and the country, what a tap does (the crypto switch pays the same unpaid
// invoice with the new method on the loopback payment page, the downsell hands its choice to
// the test drive and closes the page), and their pictures in English and Arabic.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/subscription/rescue/rescue_actions.h"
#include "app/pages/subscription/rescue/rescue_cards.h"
#include "app/pages/subscription/rescue/tests/tls/rescue_world.h"

namespace korvel::app {
namespace {

using namespace rescue_testing;

// Sets the page's rescue flags and last order by hand, redraws, and then checks which keyed
// buttons are on the screen and in what order. Taps, or direct calls of the rescue actions, follow
// the choice on to the backend's orders, the opened browser page and the action log. Whether an
// unpaid crypto invoice is reused depends on its subscription flag, so the one-time and
// subscription cases are tested as a pair. The test-drive cases pass a shared checkout context
// into the page and read the choice back from it.
class RescueCardsTest : public RescueTlsTest {
 protected:
  // The page drawn again after a change of its fields; the web action bar places the cards.
  void redraw() {
    // The tests assign fields from outside the page, so it must be told to rebuild; otherwise the
    // next check could look at widgets drawn from the old values.
    world().page().rebuild();
    world().settle([] { return true; });
  }
  // Scrolls the card into view and answers its top edge on the screen.
  double topOf(const std::string& k) {
    world().ensureVisible(k);
    return world().tester().getRect(find::byKey(key(k))).top;
  }
};

TEST_F(RescueCardsTest, TheBindingRescueCardOffersWhatTheLastOrderDidNotUse) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  struct Case {
    std::string country;
    bool recurring;
    std::string last;
    // Keys in shown must be present and keys in absent must be missing; a key in neither list is
    // not checked. For a one-time Russian cart, an order by payssion_bankcard_ru hides only the
    // Mir card button, while one by payssion_sberpay_ru hides both SberPay and the Mir card. The
    // Iranian row is recurring and still gets no pay-once button.
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"RU", true, "stripe_card", {"binding-rescue-sbp-once", "binding-rescue-sberpay", "binding-rescue-mir-card",
                                   "binding-rescue-site"}, {}},
      {"RU", false, "payssion_sberpay_ru", {"binding-rescue-site"},
       {"binding-rescue-sberpay", "binding-rescue-mir-card", "binding-rescue-sbp-once"}},
      {"RU", false, "payssion_bankcard_ru", {"binding-rescue-sberpay"}, {"binding-rescue-mir-card"}},
      {"IR", true, "cryptomus", {"binding-rescue-site"}, {"binding-rescue-sbp-once"}},
  };
  for (const Case& c : cases) {
    page._checkoutCountry = c.country;
    page._webRecurring = c.recurring;
    page._lastOrderMethod = c.last;
    page._bindingRescueShown = true;
    redraw();
    ASSERT_TRUE(world().shows("binding-rescue")) << c.country << " " << c.last;
    for (const std::string& k : c.shown) EXPECT_TRUE(world().shows(k)) << c.country << " " << c.last << ": " << k;
    for (const std::string& k : c.absent) EXPECT_FALSE(world().shows(k)) << c.country << " " << c.last << ": " << k;
  }
  // The shown flag is still true from the loop, so it is the busy flag alone that hides the card
  // here.
  page._webBusy = true;
  redraw();
  EXPECT_FALSE(world().shows("binding-rescue")) << "not while a web step runs";
}

TEST_F(RescueCardsTest, TheCryptoPromptTakesTheRescueCardsPlaceAndOrdersItsChoicesByCountry) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._webRecurring = false;
  // Both flags are on together, which proves that the crypto prompt wins the place rather than
  // merely appearing when the other card is off.
  page._bindingRescueShown = true;
  page._cryptomusPromptShown = true;
  page._checkoutCountry = "RU";
  redraw();
  EXPECT_TRUE(world().shows("cryptomus-unpaid-return-prompt"));
  EXPECT_FALSE(world().shows("binding-rescue"));
  // A smaller top edge means higher on the screen, so less-than reads as "comes before".
  EXPECT_LT(topOf("cryptomus-switch-sbp"), topOf("cryptomus-switch-card")) << "SBP first for a Russian checkout";
  EXPECT_FALSE(world().shows("cryptomus-switch-applepay"));

  // Only the country changes between the two halves, so the reversed order of the buttons is due
  // to it.
  page._checkoutCountry = "DE";
  redraw();
  EXPECT_LT(topOf("cryptomus-switch-card"), topOf("cryptomus-switch-sbp")) << "the card first elsewhere";
  EXPECT_FALSE(world().shows("cryptomus-switch-applepay")) << "the app does not offer Apple Pay";
}

TEST_F(RescueCardsTest, SwitchingAnUnpaidOneTimeCryptoOrderPaysTheSameInvoiceWithTheNewMethod) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  const std::string invoice = backendPendingOrder("cryptomus");
  // Counted after the pending order was made, so that order is part of the baseline and any
  // increase would be a new one.
  const std::size_t ordersBefore = backendOrders().size();
  page._checkoutCountry = "DE";
  page._webRecurring = false;
  page._lastOrderMethod = "cryptomus";
  page._cryptomusPromptShown = true;
  // With subscription false the held invoice may be paid by another method; the same switch with
  // true creates a new order instead.
  page._cryptomusPendingOrder = PendingOrder{.invoiceId = invoice, .subscription = false};
  redraw();
  world().tap("cryptomus-switch-card");
  ASSERT_TRUE(world().settle([&] { return !browser.opened.empty(); })) << "the payment page opens";
  // The invoice id in the opened address shows that the payment page belongs to the held order.
  EXPECT_NE(browser.opened.back().find("/pay/" + invoice), std::string::npos) << browser.opened.back();
  EXPECT_EQ(backendOrders().size(), ordersBefore) << "no new order";
  EXPECT_EQ(page._webMethod, "stripe_card");
  // The prompt and its pending order are cleared together, so the page no longer offers a switch
  // for an invoice already being paid.
  EXPECT_FALSE(page._cryptomusPromptShown);
  EXPECT_FALSE(page._cryptomusPendingOrder);
  ASSERT_EQ(actions("cryptomus_unpaid_switch").size(), 1u);
  ASSERT_EQ(actions("checkout_recovery_continue").size(), 1u);
  EXPECT_NE(actions("checkout_recovery_continue")[0].find("invoice_id=" + invoice), std::string::npos);
  // Settlement reaches the backend some time after the page opens, so the status is polled rather
  // than read once.
  ASSERT_TRUE(world().settle([&] { return backendOrder(invoice).value("status", "") == "paid"; }))
      << "the loopback payment page settled the same invoice";
}

TEST_F(RescueCardsTest, AnUnpaidSubscriptionKeepsItsMethodSoTheSwitchMakesANewOrder) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  const std::string invoice = backendPendingOrder("cryptomus");
  const std::size_t ordersBefore = backendOrders().size();
  // The recurring mode is not set here: the test relies on openPage giving a recurring cart, which
  // the later check of _webRecurring confirms is kept.
  page._checkoutCountry = "DE";
  page._lastOrderMethod = "cryptomus";
  page._cryptomusPromptShown = true;
  page._cryptomusPendingOrder = PendingOrder{.invoiceId = invoice, .subscription = true};
  // The action is called directly instead of through the card, and its task is held in a variable
  // while settle drives it to the end.
  toolkit::async::Task<void> switching = switchFromCryptomusTo(page.self(), "stripe_card");
  ASSERT_TRUE(world().settle([&] { return backendOrders().size() > ordersBefore; })) << "a new order";
  const json::Json made = backendOrders().back();
  EXPECT_EQ(made.value("payment_method", ""), "stripe_card");
  // The last entry is taken as the new order; an invoice id different from the held one confirms
  // that it is.
  EXPECT_NE(made.value("invoice_id", ""), invoice);
  EXPECT_TRUE(page._webRecurring) << "a subscription stays one";
  EXPECT_EQ(backendOrder(invoice).value("status", ""), "pending") << "the held invoice is not paid with another method";
  ASSERT_TRUE(world().settle([&] { return !browser.opened.empty(); }));
}

TEST_F(RescueCardsTest, APaymentThatCannotBeContinuedShowsItsFailureAndOffersTheWebsite) {
  if (!active) GTEST_SKIP();
  SubscriptionPageState& page = openPage();
  page._checkoutCountry = "DE";
  page._lastOrderMethod = "cryptomus";
  // The hold is put in place first, so its release after the failure can be seen.
  page._checkoutHeld = true;
  page._heldMethod = "cryptomus";
  // The test creates no order with this id, so continuing it must fail, and the page then shows
  // the pay_order_gone text.
  toolkit::async::Task<void> continuing =
      continueHeldOrder(page.self(), PendingOrder{.invoiceId = "999999", .subscription = false}, "stripe_card");
  ASSERT_TRUE(world().settle([&] { return continuing.future().isReady(); }));
  EXPECT_FALSE(page._checkoutHeld) << "the hold is released";
  EXPECT_FALSE(page._webBusy);
  EXPECT_TRUE(page._orderHandoffShown);
  EXPECT_EQ(page._webMessage, MyAPI::tr("pay_order_gone"));
  EXPECT_TRUE(browser.opened.empty());
}

TEST_F(RescueCardsTest, TheDownsellHandsTheChoiceToTheTestDriveAndClosesThePage) {
  if (!active) GTEST_SKIP();
  auto nopay = std::make_shared<NopayCheckoutContext>();
  nopay->plan = NopayOrderPlan{.pair = true, .exitOnly = std::make_shared<const NopayOrderPlan>()};
  // The card puts this text into its title as it stands and adds the period: "$4.49" becomes
  // "$4.49/mo".
  nopay->onePrice = "$4.49";
  SubscriptionPageProps props{.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"};
  // The page shares this context with the test. The test's own pointer keeps it alive, so the
  // chosen action can still be read after the page has closed.
  props.nopayCheckout = nopay;
  SubscriptionPageState& page = openPage(std::move(props));
  page._pairDownsellRescueShown = true;
  redraw();
  // One card, under the web action bar.
  const ui::Finder notices = find::byKey(key("web-notices"));
  // Two counts are needed: the first finds the card inside the web notices, the second shows there
  // is no further copy elsewhere on the page.
  ASSERT_EQ(find::descendant(notices, find::byKey(key("nopay-pair-downsell-rescue-card"))).count(), 1u);
  EXPECT_EQ(find::byKey(key("nopay-pair-downsell-rescue-card")).count(), 1u);
  EXPECT_EQ(find::descendant(notices, find::text("1x PERSONAL VPN — $4.49/mo")).count(), 1u);
  const ui::Finder shared = find::descendant(notices, find::byKey(key("nopay-pair-downsell-shared")));
  world().ensureVisible("web-notices");
  // The tap goes through the scoped finder, so it can only hit the button inside the notices area.
  world().tester().tap(shared);
  world().tester().pump();
  ASSERT_TRUE(world().settle([&] { return !world().isOpen(); }));
  // The choice is handed over through the context; the page itself only closes.
  EXPECT_EQ(nopay->action, NopayCheckoutAction::sharedExitOnly);
  EXPECT_EQ(actions("nopay_pair_downsell_shared").size(), 1u);
}

TEST_F(RescueCardsTest, PicturesOfTheCardsInEnglishAndArabic) {
  if (!active) GTEST_SKIP();
  for (const char* language : {"en", "ar"}) {
    for (ui::Size size : {kNarrow, kWide}) {
      useWorld({language, 1}, size);
      auto nopay = std::make_shared<NopayCheckoutContext>();
      nopay->plan = NopayOrderPlan{.pair = true, .exitOnly = std::make_shared<const NopayOrderPlan>()};
      SubscriptionPageProps props{.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"};
      props.nopayCheckout = nopay;
      SubscriptionPageState& page = openPage(std::move(props));
      page._checkoutCountry = "RU";
      page._webRecurring = true;
      // A recurring Russian cart last paid by stripe_card gives the fullest binding card, with all
      // four buttons of the first table row above.
      page._lastOrderMethod = "stripe_card";
      page._bindingRescueShown = true;
      page._pairDownsellRescueShown = true;
      redraw();
      const auto binding = world().screenshot("subscription_rescue_binding");
      EXPECT_TRUE(std::filesystem::exists(binding)) << binding;
      // The binding flag stays on, but the crypto prompt takes that card's place, so the second
      // picture shows the prompt without resetting the page.
      page._cryptomusPromptShown = true;
      page._webRecurring = false;
      redraw();
      const auto crypto = world().screenshot("subscription_rescue_crypto_prompt");
      EXPECT_TRUE(std::filesystem::exists(crypto)) << crypto;
    }
  }
}

}  // namespace
}  // namespace korvel::app
