// The trial's and the promo's pieces of the subscription page as they are drawn: the full-screen
// trial checkout of a page opened with a trial offer (and its confirm button ordering the
// trial), the inline trial card with its compact form and its over-limit button, the trial-on
// card, the promo-or-trial choice, the promo that replaces a trial, and the promo field refusing
// a code the backend does not know. Screens are written in English and Arabic, narrow and wide.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/site/korvel_outbound_links.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/order_routes.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
namespace backend = korvel::testing::backend;

// The backend's trial offer at start, as an opener hands it to the page.
TrialOffer backendTrialOffer() {
  // Fixed data, so the checkout screen can be opened without waiting for an offer to load. The
  // quantity limit of 2 is what the order test relies on. value() throws if the JSON does not
  // parse into an offer.
  return TrialOffer::fromJson(json::Json{{"eligible", true},
                                         {"days", 7},
                                         {"first_charge", "2027-01-07"},
                                         {"price", "9.99"},
                                         {"currency", "USD"},
                                         {"months", 1},
                                         {"max_quantity", 2}})
      .value();
}

// One drawing variant: the language and scale of the screen, and its size.
struct Look {
  screen_testing::ScreenLook look;
  ui::Size size;
};
// Order matters: the promo field test takes entries 0 and 1 to get English and Arabic on the
// narrow size.
const Look kLooks[] = {{{"en", 1}, kNarrow}, {{"ar", 1}, kNarrow}, {{"en", 1}, kWide}, {{"ar", 1}, kWide}};

// Fixture for tests that look at drawn widgets by key, tap them and take screenshots.
class TrialViewsTlsTest : public SubscriptionPageTlsTest {
 protected:
  // Waits for the recurring state only, not for the inline offer. A test that needs the inline
  // card must wait for _inlineTrialOffer itself.
  SubscriptionPageState& open(SubscriptionPageProps props = {}) {
    // An account that subscribes to nothing yet: only it is offered a trial.
    server->serviceApi().module<backend::RecurringRoutes>().setSubscriptions(json::Json::array());
    props.package = catalogPackage("501");
    props.countryCode = "nl";
    props.cityId = "ams";
    world().open(std::move(props));
    EXPECT_TRUE(world().settle([&] { return world().isOpen() && world().page()._recurringLoaded; }));
    return world().page();
  }
};

// First draws the trial checkout in the four looks, then opens a new world and places an order
// from it. Passing trialOffer in the props is what makes the page show this screen and not the
// usual form.
TEST_F(TrialViewsTlsTest, APageOpenedWithATrialOfferShowsTheTrialCheckoutAndItsConfirmOrdersTheTrial) {
  for (const Look& l : kLooks) {
    useWorld(l.look, l.size);
    open({.trialOffer = TrialOffer::of(backendTrialOffer(), "NL")});
    ASSERT_TRUE(world().shows("gateway-trial-checkout"));
    EXPECT_TRUE(world().shows("gateway-trial-confirm"));
    EXPECT_FALSE(world().shows("gateway-trial-quantity")) << "one location: no quantity line";
    world().screenshot("subscription_trial_checkout_" + l.look.language);
  }

  testing::FakeBrowser browser;
  // Declared after browser so that its destructor clears the link context before the browser goes
  // away.
  struct Links {
    explicit Links(plugins::UrlLauncher* launcher) { KorvelOutboundLinks::setContext({.launcher = launcher}); }
    ~Links() { KorvelOutboundLinks::setContext({}); }
  } links(&browser);
  useWorld({"en", 1});
  SubscriptionPageState& page = open({.trialOffer = TrialOffer::of(backendTrialOffer(), "NL")});
  // Changed through rebuild so that the quantity line is drawn; with one location it is left out,
  // as checked above. Two is the most the offer allows, so the clamp in startGatewayTrial leaves
  // it as it is.
  page.rebuild([&] { page._webQuantity = 2; });
  // The condition holds at once. The call is there to let the requested rebuild be drawn before
  // the next lines look at the screen.
  world().settle([] { return true; });
  EXPECT_TRUE(world().shows("gateway-trial-quantity"));
  EXPECT_EQ(page._webMethod, "stripe_card") << "the screen starts on the first web method";
  world().tap("gateway-trial-confirm");
  backend::OrderRoutes& orders = server->serviceApi().module<backend::OrderRoutes>();
  ASSERT_TRUE(world().settle([&] { return !orders.orders().empty(); }));
  EXPECT_EQ(orders.orders().back().value("trial", json::Json(false)), json::Json(true));
  // The default of 0 makes a missing quantity fail instead of passing unnoticed.
  EXPECT_EQ(orders.orders().back().value("quantity", json::Json(0)), json::Json(2));
  EXPECT_TRUE(world().settle([&] { return !browser.opened.empty(); }));
}

// Takes one page through the card's states in sequence: over the limit, collapsed, expanded,
// accepted, then in competition with a promo. Each tap needs the widget that the previous step put
// on screen, so the steps cannot be reordered.
TEST_F(TrialViewsTlsTest, TheTrialCardsAndTheChoiceOnThePage) {
  for (const Look& l : kLooks) {
    useWorld(l.look, l.size);
    SubscriptionPageState& page = open();
    // The card is drawn from the inline offer, which open() does not wait for.
    ASSERT_TRUE(world().settle([&] { return page._inlineTrialOffer.has_value(); }));
    const std::string name = "_" + l.look.language;
    // Five locations against an offer of at most two bring up both the note and the reduce wording
    // on the button. One rebuild applies the three fields together.
    page.rebuild([&] {
      page._selectedPricingId = "501-m1";
      page._trialSelected = false;
      page._webQuantity = 5;
    });
    world().settle([] { return true; });
    ASSERT_TRUE(world().shows("purchase-trial-card"));
    EXPECT_TRUE(world().shows("trial-quantity-note"));
    // The expected text comes from the screen's own translations with max set to 2, so the same
    // check works for English and Arabic.
    EXPECT_GT(find::text(world().screen().texts()->tr("purchase_trial_card_reduce", {{"max", "2"}})).count(), 0u)
        << "over the limit the button names the trial's largest quantity";
    world().ensureVisible("purchase-trial-card");
    world().screenshot("subscription_trial_card" + name);

    // Dismissing collapses the card and also defers the trial for the whole process, which is why
    // the pass ends by raising the account revision.
    world().tap("purchase-trial-card-dismiss");
    world().settle([] { return true; });
    EXPECT_TRUE(page._inlineTrialCollapsed);
    ASSERT_TRUE(world().shows("purchase-trial-card-compact"));
    world().ensureVisible("purchase-trial-card-compact");
    world().screenshot("subscription_trial_card_compact" + name);
    world().tap("purchase-trial-card-expand");
    world().settle([] { return true; });
    EXPECT_FALSE(page._inlineTrialCollapsed);

    // The card can still be accepted after it was dismissed and expanded again. Accepting lowers
    // the quantity from 5 to 2, and since 2 is more than one location the trial-on card shows the
    // quantity line.
    world().tap("purchase-trial-card-button");
    world().settle([] { return true; });
    EXPECT_TRUE(page._acceptedTrial);
    EXPECT_EQ(page._webQuantity, 2);
    ASSERT_TRUE(world().shows("purchase-trial-on"));
    EXPECT_TRUE(world().shows("gateway-trial-quantity"));
    world().ensureVisible("purchase-trial-on");
    world().screenshot("subscription_trial_on" + name);

    // The code is set as typed and as applied, with no quote yet. That is enough for the choice to
    // appear, so the test needs no backend answer here.
    page.rebuild([&] {
      page._promoCode = "SPRING20";
      page._appliedPromoCode = "SPRING20";
    });
    world().settle([] { return true; });
    ASSERT_TRUE(world().shows("promo-trial-choice"));
    world().ensureVisible("promo-trial-choice");
    world().screenshot("subscription_promo_trial_choice" + name);
    // The next pass expects the full card first, so the deferral must not reach it.
    MyAPI::accountRevision().raise();  // "later" deferred the welcome process-wide
  }
}

// Sends an unknown code and then a known one through the same field, which also shows that a
// refusal does not block the next attempt.
TEST_F(TrialViewsTlsTest, ThePromoFieldShowsTheBackendsRefusalAndAQuotedCode) {
  for (const Look& l : {kLooks[0], kLooks[1]}) {
    useWorld(l.look, l.size);
    SubscriptionPageState& page = open();
    page._selectedPricingId = "501-m1";
    page._trialSelected = false;
    // The two fields above were written directly, so an empty rebuild is needed to draw them.
    page.rebuild();
    world().settle([] { return true; });
    ASSERT_TRUE(world().shows(PromoCodeField::kCodeKey));
    world().tap(PromoCodeField::kCodeKey);
    world().tester().enterText(find::byKey(key(PromoCodeField::kCodeKey)), "NOSUCH");
    world().tap(PromoCodeField::kApplyKey);
    // The refusal comes from the backend, so the test waits for the state to record it before it
    // looks for the error widget.
    ASSERT_TRUE(world().settle([&] { return page._promoFailedKey.has_value(); }));
    EXPECT_TRUE(promoFailedHere(page)) << "the refusal is marked for this cart and code";
    EXPECT_TRUE(world().shows(PromoCodeField::kErrorKey));
    world().ensureVisible(PromoCodeField::kErrorKey);
    world().screenshot("subscription_promo_refused_" + l.look.language);

    world().tester().enterText(find::byKey(key(PromoCodeField::kCodeKey)), "SPRING20");
    world().tap(PromoCodeField::kApplyKey);
    // Waits for the quote itself, because _appliedPromoCode can be set while a quote is still
    // awaited.
    ASSERT_TRUE(world().settle([&] { return quotedPromo(page) != nullptr; }));
    EXPECT_EQ(page._appliedPromoCode, "SPRING20");
    // The quote is in the page state before the applied row is on screen, so the widget gets a
    // wait of its own ahead of scrolling to it.
    world().settle([&] { return world().shows(PromoCodeField::kAppliedKey); });
    world().ensureVisible(PromoCodeField::kAppliedKey);
    world().screenshot("subscription_promo_applied_" + l.look.language);
  }
}

}  // namespace
}  // namespace korvel::app
