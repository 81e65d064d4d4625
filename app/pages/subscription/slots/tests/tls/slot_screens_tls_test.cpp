// The page's slot, seat and free-order parts as users see them, in English and Arabic, on a
// phone and a desktop window: one-time places, shared seats with their discount, the
// referral share of a one-time order, and the free order with and without a problem.
//
//   test_output/screens/slots_one_time_<narrow|wide>_<look>.png, slots_shared_..., slots_referral_...,
//   free_order_..., free_order_problem_...

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

using subscription_testing::kNarrow;
using subscription_testing::kWide;

class SlotScreensTlsTest : public subscription_testing::SubscriptionPageTlsTest {
 protected:
  // A fixture member, so its scope spans the whole test and all the worlds that inEveryLook sets
  // up.
  testing::ScopedConnectionState controller;

  // Runs the body four times: English narrow, English wide, Arabic narrow, Arabic wide. The world
  // is set anew before each run, so the body has to open the page itself and must not keep a page
  // reference from one run to the next.
  template <class Each>
  void inEveryLook(Each each) {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    for (const char* language : {"en", "ar"}) {
      for (toolkit::ui::Size size : {kNarrow, kWide}) {
        SCOPED_TRACE(std::string(language) + (size.width > kNarrow.width ? " wide" : " narrow"));
        useWorld({language, 1}, size);
        each(world());
      }
    }
  }
};

TEST_F(SlotScreensTlsTest, OneTimePlacesSharedSeatsAndReferral) {
  inEveryLook([&](subscription_testing::SubscriptionPageWorld& w) {
    w.open({.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams",
            .selectedLocationLabel = "Netherlands · Amsterdam"});
    // The route is an optional, and an unset one does not equal true, so this also waits for
    // initState to choose it. The balance arrives from its own load, and the referral step further
    // down needs it above zero.
    ASSERT_TRUE(w.settle([&] { return w.page()._referralBalance > 0 && w.page()._webRoute == true; }));
    SubscriptionPageState& page = w.page();
    // An ordinary entry leaves _webRecurring at its default of true, so the one-time form has to
    // be selected here. The three fields change in one rebuild, so no frame shows a mix of old and
    // new choices.
    page.rebuild([&] {
      page._webRecurring = false;
      page._trialSelected = false;
      page._oneTimeCountChoice = 3;
    });
    w.settle([] { return true; });
    EXPECT_TRUE(w.shows("web-one-time-total"));
    w.ensureVisible("web-one-time-total");
    w.screenshot("slots_one_time");

    // Builds on the step before: the page is still in one-time mode with three places, now with
    // the referral balance applied.
    page.rebuild([&] { page._useReferralBalance = true; });
    w.settle([] { return true; });
    EXPECT_TRUE(w.shows("referral-bonus-payment"));
    w.ensureVisible("referral-bonus-payment");
    w.screenshot("slots_referral");

    // Uses the page's own tariff switch instead of writing _sharedTier, so whatever the switch
    // changes along with the tariff is in the picture too.
    setTariff(page, true);
    w.settle([] { return true; });
    EXPECT_TRUE(page._sharedTier);
    w.screenshot("slots_shared");
  });
}

TEST_F(SlotScreensTlsTest, FreeOrder) {
  // Made once and sent to the backend again for each look, so all the pictures show the same
  // offer. has_free_config is false to agree with the empty saved configuration set below: an
  // account with no free order yet.
  json::Json capabilities{
      {"available", true},
      {"allowed_protocols", json::Json::array({"korvel-draxo"})},
      {"limits", {{"max_clients", 1}, {"rate_mbps", 10}, {"devices", 1}, {"period_days", 30}}},
      {"domestic_profiles", json::Json::array({json::Json{{"country_code", "DE"}, {"rules_version", "de-2026.3"},
                                                         {"domains", json::Json::array({"bund.de"})}}})},
      {"default_domestic_profile", {{"rules_version", "zz-2026.3"}, {"domains", json::Json::array()}}},
      {"recommended_country_code", "DE"},
      {"recommended_entry_city_id", 11},
      {"recommended_exit_city_id", 21},
      {"ui_policy", {{"show_with_trial", true}}},
      {"has_free_config", false}};
  inEveryLook([&](subscription_testing::SubscriptionPageWorld& w) {
    // Has to come before open(), because the page starts its free-order loads in initState.
    server->freeVpn().setCapabilities(capabilities);
    server->freeVpn().setSavedConfiguration(std::nullopt);
    w.open({.package = catalogPackage("501"), .initialFreeTab = true, .offerFreeChoice = true});
    // _freeCatalogLoading is also false before a load has begun, so it proves nothing alone; the
    // non-empty list shows that the answer has arrived.
    ASSERT_TRUE(w.settle([&] { return !w.page()._freeLocations.empty() && !w.page()._freeCatalogLoading; }));
    EXPECT_TRUE(w.shows("free-order-route-card"));
    w.screenshot("free_order");
    w.ensureVisible("free-order-route-card");
    w.screenshot("free_order_route");
    SubscriptionPageState& page = w.page();
    // The problem is put straight into the state, so the picture needs no refused order from the
    // backend.
    page.rebuild([&] { setFreeProblem(page, FreeVpnError{.reason = "free_no_seats"}); });
    w.settle([] { return true; });
    w.screenshot("free_order_problem");
  });
}

}  // namespace
}  // namespace korvel::app
