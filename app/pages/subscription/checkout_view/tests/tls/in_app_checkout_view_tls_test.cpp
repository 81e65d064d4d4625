// The in-app checkout view over real TLS against the local backend's catalogue: the plan
// buttons with their prices, saving line and best-value badge, a plan tap, the payment mode
// with its method tables, the subscription quantity and its total, the shared tariff's plans,
// and screenshots of the view for each tariff and mode in English and Arabic.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/pages/subscription/checkout_view/checkout_form.h"
#include "app/pages/subscription/checkout_view/in_app_checkout_view.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/widgets/product_button.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;

// The fixture opens the page for one fixed package and location, and reads the plan buttons back
// by their keys. The tests then compare what is shown with the fields of the page state.
class InAppCheckoutViewTlsTest : public SubscriptionPageTlsTest {
 protected:
  SubscriptionPageState& openAmsterdam(SubscriptionPageWorld& w) {
    w.open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams",
            .selectedLocationLabel = "Netherlands \u00B7 Amsterdam"});
    // The view depends on answers that arrive after the page opens. Waiting for the subscriptions
    // and the account data keeps the tests from looking at a half-loaded form.
    EXPECT_TRUE(w.settle([&] {
      return w.isOpen() && w.page()._recurringLoaded && w.page()._checkoutAccountInfo.has_value();
    }));
    return w.page();
  }
  const ProductButtonProps& planButton(const std::string& pricingId) {
    // The button is looked up in the widget tree on each call. After a tap the tests call this
    // again, because properties read earlier belong to the former build.
    return world().tester().widget<ProductButton>(find::byKey(key("web-plan-" + pricingId))).props;
  }
};

TEST_F(InAppCheckoutViewTlsTest, PlanButtonsShowPricesSavingsAndTheBestValue) {
  if (!active) return;
  openAmsterdam(world());
  ASSERT_TRUE(world().shows(kInAppCheckoutKey));
  // 1 month at 5, 3 months at 13.50, a year at 48: the year is 4 a month, 20 % below 5 (the
  // floored double result is 19).
  EXPECT_EQ(planButton("501-m1").price, "5 USD");
  EXPECT_EQ(planButton("501-m3").price, "13.50 USD");
  EXPECT_EQ(planButton("501-y1").price, "48 USD");
  EXPECT_FALSE(planButton("501-m1").description) << "one month has no saving line";
  ASSERT_TRUE(planButton("501-y1").description);
  EXPECT_NE(planButton("501-y1").description->find("19"), std::string::npos) << *planButton("501-y1").description;
  // The year has a saving line and one month has none, so their heights are 88 and 72.
  EXPECT_GT(planButton("501-y1").height, planButton("501-m1").height);
  // The badge goes to the lowest price per month: 48 / 12 = 4 for the year against 13.50 / 3 =
  // 4.50 for three months and 5 for one.
  EXPECT_TRUE(planButton("501-y1").saleBadge);
  EXPECT_FALSE(planButton("501-m3").saleBadge);
  EXPECT_TRUE(planButton("501-m1").selected) << "a new page starts on one month";
}

TEST_F(InAppCheckoutViewTlsTest, APlanTapSelectsItAlsoWhileACheckoutRuns) {
  if (!active) return;
  SubscriptionPageState& page = openAmsterdam(world());
  // The busy flag is set by hand to stand for a running checkout. Plan buttons do not look at it,
  // unlike the mode tabs tested below.
  page.rebuild([&] { page._webBusy = true; });
  world().tap("web-plan-501-y1");
  EXPECT_EQ(page._selectedPricingId, "501-y1");
  EXPECT_TRUE(page._termPicked);
  EXPECT_TRUE(planButton("501-y1").selected);
  EXPECT_FALSE(planButton("501-m1").selected);
  page.rebuild([&] { page._webBusy = false; });
}

TEST_F(InAppCheckoutViewTlsTest, TheModeTabsSwitchTheMethodTableAndKeepAnOrdinaryMethod) {
  if (!active) return;
  SubscriptionPageState& page = openAmsterdam(world());
  // The page starts in auto-renewal, and the steps below rely on that starting point.
  ASSERT_TRUE(page._webRecurring);
  EXPECT_FALSE(world().shows("web-method-cryptomus")) << "auto-renewal has no crypto gateway";
  world().tap("purchase-mode-one-time");
  EXPECT_FALSE(page._webRecurring);
  EXPECT_TRUE(page._webModeTouched);
  world().tap("web-method-cryptomus");
  // The switch back is meaningful only if the crypto method was really selected, so the test stops
  // here otherwise.
  ASSERT_EQ(page._webMethod, "cryptomus");
  EXPECT_TRUE(page._webMethodTouched);

  world().tap("web-tab-subscribe");
  EXPECT_TRUE(page._webRecurring);
  // "cryptomus" is missing from the auto-renewal table, so the selection cannot be kept and moves
  // to the first entry.
  EXPECT_EQ(page._webMethod, "stripe_card") << "the first method of the auto-renewal table";
  world().tap("purchase-mode-one-time");
  // The earlier crypto choice does not come back. The current method is kept because it is also in
  // the one-time table.
  EXPECT_EQ(page._webMethod, "stripe_card") << "the card takes one-time payments too";

  // While a checkout runs the tabs do nothing.
  page.rebuild([&] { page._webBusy = true; });
  world().tap("web-tab-subscribe");
  // The page was in one-time mode before the tap, so false shows that the tap had no effect.
  EXPECT_FALSE(page._webRecurring);
  page.rebuild([&] { page._webBusy = false; });
}

TEST_F(InAppCheckoutViewTlsTest, TheSubscriptionQuantityMultipliesThePricesAndTheTotal) {
  if (!active) return;
  SubscriptionPageState& page = openAmsterdam(world());
  ASSERT_TRUE(world().shows("web-subscription-quantity"));
  // Two taps take the quantity from 1 to 3.
  world().tap("quantity-plus");
  world().tap("quantity-plus");
  EXPECT_EQ(page._webQuantity, 3);
  // Each price is multiplied by 3: 5 gives 15, and 13.50 gives 40.50 with both decimals kept.
  EXPECT_EQ(planButton("501-m1").price, "15 USD");
  EXPECT_EQ(planButton("501-m3").price, "40.50 USD");
  EXPECT_TRUE(planButton("501-m1").priceNote) << "the count note instead of the rouble note";
  EXPECT_TRUE(world().shows("web-subscription-total"));
  EXPECT_TRUE(world().showsText("3 locations, total: 15 USD"));
  // The search matches parts of a text, so "15 USD" is found both as a button price and inside the
  // total line.
  EXPECT_GE(find::text("15 USD", /*substring=*/true).count(), 2u) << "the button and the total line";

  // A value under the minimum is raised to it.
  changeWebQuantity(page, 0);
  EXPECT_EQ(page._webQuantity, 1);
  // The quantity was changed by a direct call and not by a tap, so the test waits until the new
  // total is on the screen.
  EXPECT_TRUE(world().settle([&] { return world().showsText("1 location, total: 5 USD"); })) << "one location, in words";
}

TEST_F(InAppCheckoutViewTlsTest, TheSharedTariffOffersOnlyPlansWithSharedSeatsAtTheirPrice) {
  if (!active) return;
  SubscriptionPageState& page = openAmsterdam(world());
  ASSERT_TRUE(world().shows("shared-tariff-select"));
  world().tap("shared-tariff-select");
  // The wait covers both the state and the button, since the plans are shown anew for the shared
  // tariff.
  ASSERT_TRUE(world().settle([&] { return page._sharedTier && world().shows("web-plan-501-m1"); }));
  // In this catalogue a shared seat costs 40 % of the personal price: 5 gives 2, 13.50 gives 5.4
  // and 48 gives 19.2. These prices are printed without a trailing zero.
  EXPECT_EQ(planButton("501-m1").price, "2 USD");
  EXPECT_EQ(planButton("501-m3").price, "5.4 USD");
  EXPECT_EQ(planButton("501-y1").price, "19.2 USD");
}

TEST_F(InAppCheckoutViewTlsTest, ScreensOfEachTariffAndModeInEnglishAndArabic) {
  if (!active) return;
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Screen {
    const char* name;
    std::function<void(SubscriptionPageState&)> arrange;
  };
  // Each entry brings a freshly opened page into the state to be pictured. The methods screen
  // changes nothing here, because it differs only in the scroll position set further down.
  const std::vector<Screen> screens = {
      {"checkout_personal_subscription", [](SubscriptionPageState&) {}},
      {"checkout_personal_one_time", [](SubscriptionPageState& p) { chooseWebMode(p, false); }},
      {"checkout_personal_three_locations", [](SubscriptionPageState& p) { changeWebQuantity(p, 3); }},
      {"checkout_shared", [](SubscriptionPageState& p) { setTariff(p, true); }},
      {"checkout_free", [](SubscriptionPageState& p) { selectFreeTariff(p); }},
      {"checkout_methods", [](SubscriptionPageState&) {}},
  };
  // Two languages, two sizes and six screens give 24 pictures.
  for (const char* language : {"en", "ar"}) {
    for (const ui::Size size : {kNarrow, kWide}) {
      for (const Screen& screen : screens) {
        SCOPED_TRACE(std::string(screen.name) + " " + language);
        SubscriptionPageWorld& w = useWorld({language, 1}, size);
        SubscriptionPageState& page = openAmsterdam(w);
        // The inline trial offer arrives after the first frame; every screen shows it.
        w.settle([&] { return page._inlineTrialOffer.has_value(); }, std::chrono::seconds(5));
        // The change is made after the page has loaded. The second that follows gives animations
        // time to pass before the picture is taken.
        screen.arrange(page);
        w.advance(std::chrono::seconds(1));
        w.settle([&] { return w.shows(kInAppCheckoutKey); });
        EXPECT_TRUE(w.shows(kInAppCheckoutKey));
        // The method lies far down the form, so it is scrolled into view first. The name is turned
        // into a string so that the text is compared and not the pointer.
        if (std::string(screen.name) == "checkout_methods") w.ensureVisible("web-method-payssion_yoomoney_ru");
        std::cout << "screenshot: " << w.screenshot(screen.name).string() << "\n";
        w.screen().expectCleanAssets();
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
