// The subscription page's frame states in the program's look (its fonts, theme and shipped
// texts) in English and Arabic, phone-sized and wide, with the catalogue of the local HTTPS
// backend over real TLS: the plans being chosen, a location still to choose, a held checkout
// and a package without web plans. Screenshots go to test_output/screens.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/pages/subscription/checkout_view/in_app_checkout_view.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/web_checkout/website_order_view.h"
#include "app/widgets/checkout/recovery/checkout_recovery_view.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;

class SubscriptionPageScreensTlsTest : public SubscriptionPageTlsTest {};

TEST_F(SubscriptionPageScreensTlsTest, FrameStatesInEnglishAndArabicNarrowAndWide) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct State {
    const char* name;
    std::function<void(SubscriptionPageProps&)> props;
    std::function<void(SubscriptionPageState&)> state;
    const char* shown;
  };
  const std::vector<State> states = {
      {"subscription_choosing",
       [](SubscriptionPageProps& p) { p.selectedLocationLabel = "Netherlands \u00B7 Amsterdam"; },
       [](SubscriptionPageState&) {}, kInAppCheckoutKey},
      {"subscription_choose_location", [](SubscriptionPageProps& p) { p.locationUnchosen = true; },
       [](SubscriptionPageState&) {}, kChooseLocationHintKey},
      {"subscription_recovery", [](SubscriptionPageProps&) {},
       [](SubscriptionPageState& s) {
         s._checkoutHeld = true;
         s._heldMethod = "stripe_card";
       },
       CheckoutRecoveryView::kStatusKey},
      {"subscription_website_order", [](SubscriptionPageProps& p) { p.package.pricing.clear(); },
       [](SubscriptionPageState&) {}, kWebsiteOrderViewKey},
  };
  const VpnPackage amsterdam = catalogPackage("501");
  for (const char* language : {"en", "ar"}) {
    for (const ui::Size size : {kNarrow, kWide}) {
      for (const State& state : states) {
        SCOPED_TRACE(std::string(state.name) + " " + language);
        SubscriptionPageProps props{.package = amsterdam, .countryCode = "nl", .cityId = "ams"};
        state.props(props);
        SubscriptionPageWorld& w = useWorld({language, 1}, size);
        w.open(std::move(props));
        ASSERT_TRUE(w.settle([&] { return w.isOpen() && w.page()._recurringLoaded; }));
        w.page().rebuild([&] { state.state(w.page()); });
        w.settle([&] { return w.shows(state.shown); });
        EXPECT_TRUE(w.shows(state.shown));
        w.screenshot(state.name);
        w.screen().expectCleanAssets();
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
