// The free order's default route: the home country's policy, an entry at home and an exit
// abroad, chosen from the capabilities' recommendations and a fixed country order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/free_tier/free_exit_choice.h"
#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using pricing_testing::DetachedPage;

// The label joins both arguments, so place(11, "DE") is labelled "DE-11". Places are available
// unless a case says otherwise.
FreeVpnLocation place(std::int64_t id, const std::string& country, bool available = true) {
  return {.cityId = id, .label = country + "-" + std::to_string(id), .countryCode = country, .available = available};
}

// Splices `extra` in just before the closing brace, so it must be empty or start with a comma to
// keep the JSON valid. The fixed part gives DE a policy of its own and a default policy that names
// no country.
FreeVpnCapabilities capabilities(const std::string& extra) {
  return FreeVpnCapabilities::fromJson(json::parse(R"({"available": true, "limits": {"rate_mbps": 10},
      "domestic_profiles": [{"country_code": "DE", "rules_version": "de-1", "domains": []}],
      "default_domestic_profile": {"rules_version": "zz-1", "domains": []})" + extra + "}").value());
}

TEST(FreeRouteDefaultsTest, EntryAtHomeAndExitAbroad) {
  struct Case {
    const char* name;
    std::string capabilities;
    std::vector<FreeVpnLocation> locations;
    // Expected city ids in travel order: entry then exit, one id for a single city, empty for no
    // route.
    std::vector<int> route;
  };
  // The lists are ordered so that taking the first match would fail. In the first case 12 and 30
  // win over the earlier 11 and 21. In the second, NL is unavailable and FI (31) beats US (40),
  // although US is listed first. In the third, the recommended exit 21 goes unused because no
  // place is in DE to enter from.
  const std::vector<Case> cases = {
      {"recommended entry and exit", R"(, "recommended_country_code": "DE", "recommended_entry_city_id": 12,
          "recommended_exit_city_id": 30)",
       {place(11, "DE"), place(12, "DE"), place(21, "NL"), place(30, "US")}, {12, 30}},
      {"no recommended exit: the country order", R"(, "recommended_country_code": "DE")",
       {place(11, "DE"), place(40, "US"), place(31, "FI"), place(21, "NL", false)}, {11, 31}},
      {"no entry at home: the recommended single city", R"(, "recommended_country_code": "DE",
          "recommended_single_city_id": 40, "recommended_exit_city_id": 21)",
       {place(21, "NL"), place(40, "US")}, {40}},
      {"every place at home: no route", R"(, "recommended_country_code": "DE")", {place(11, "DE"), place(12, "DE")}, {}},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, because a route already chosen on the page can survive the
    // defaults and hide what this case would pick.
    DetachedPage page;
    page->_freeCapabilities = capabilities(c.capabilities);
    page->_freeLocations = c.locations;
    applyFreeOrderDefaults(*page);
    // The home policy must be set even in the case that ends without a route. The assertion also
    // guards the dereference below.
    ASSERT_TRUE(page->_freePolicy.has_value()) << c.name;
    EXPECT_EQ(page->_freePolicy->countryCode, "DE") << c.name;
    EXPECT_EQ(page->_freeSelectedIds, c.route) << c.name;
  }
}

TEST(FreeRouteDefaultsTest, WithoutARecommendationTheCheckoutCountryIsHome) {
  DetachedPage page;
  page->_freeCapabilities = capabilities("");
  // TR has no entry among the domestic profiles, so both the country and its policy have to come
  // from fallbacks.
  page->_checkoutCountry = "TR";
  page->_freeLocations = {place(11, "TR"), place(21, "NL")};
  applyFreeOrderDefaults(*page);
  ASSERT_TRUE(page->_freePolicy.has_value());
  EXPECT_EQ(page->_freePolicy->countryCode, "TR");  // the default policy, re-targeted
  EXPECT_EQ(page->_freeSelectedIds, (std::vector<int>{11, 21}));
}

TEST(FreeRouteDefaultsTest, AChosenRouteIsKept) {
  DetachedPage page;
  page->_freeCapabilities = capabilities(R"(, "recommended_country_code": "DE")");
  page->_freeLocations = {place(11, "DE"), place(21, "NL"), place(40, "US")};
  // The defaults would build a pair entering at 11, so a lone 40 afterwards shows that nothing was
  // replaced.
  page->_freeSelectedIds = {40};
  applyFreeOrderDefaults(*page);
  EXPECT_EQ(page->_freeSelectedIds, (std::vector<int>{40}));
}

TEST(FreeDomesticPoliciesTest, OwnPoliciesThenTheDefaultCountriesAndTheChosenOneFirst) {
  DetachedPage page;
  page->_freeCapabilities = capabilities(R"(, "recommended_country_code": "SE")");
  std::vector<std::string> codes;
  for (const FreeDomesticPolicy& policy : allFreeDomesticPolicies(*page)) codes.push_back(policy.countryCode);
  // Stops the test before the indexing below could run past the end.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], "SE");  // the recommended country, missing from the list, goes first
  EXPECT_EQ(codes[1], "DE");
  EXPECT_EQ(codes[2], "RU");
  // A country with its own policy must not be listed again when the default countries are
  // appended.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "DE"), 1);
}

TEST(PaywallSourceTest, NamesWhatOpenedThePage) {
  EXPECT_EQ(paywallSource(*DetachedPage({.trialOffer = TrialOffer{}})), "trial");
  EXPECT_EQ(paywallSource(*DetachedPage({.initialUpgradeFromQuantity = 2})), "upgrade");
  EXPECT_EQ(paywallSource(*DetachedPage({.autoPurchaseProductId = "x"})), "zel");
  EXPECT_EQ(paywallSource(*DetachedPage()), "other");
  // A country code alone is enough to turn "other" into "new_vpn".
  EXPECT_EQ(paywallSource(*DetachedPage({.countryCode = "nl"})), "new_vpn");
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

TEST(TariffSwitchTest, ToSharedAndBackResetsTheForm) {
  using pricing_testing::packageWith;
  using pricing_testing::plan;
  using pricing_testing::sharedQuote;
  DetachedPage page({.package = packageWith({plan("m1", "5.00", 1, "month", "USD", sharedQuote("2.00", true, 5)),
                                             plan("m3", "13.50", 3, "month", "USD", sharedQuote("5.40", true, 5))}),
                     .countryCode = "nl"});
  page->_webRoute = true;
  // These choices start away from their empty state, so the checks after the switch can tell a
  // reset from a value that was never set.
  page->_oneTimeCountChoice = 3;
  page->_useReferralBalance = true;
  page->_selectedPricingId = "m3";
  page->_inlineTrialOffer = TrialOffer{};
  setTariff(*page, true);
  EXPECT_TRUE(page->_sharedTier);
  EXPECT_FALSE(page->_oneTimeCountChoice.has_value());
  EXPECT_FALSE(page->_useReferralBalance);
  // The plan choice is dropped even though m3 has a shared quote as well, so a selection does not
  // carry over between tariffs.
  EXPECT_FALSE(page->_selectedPricingId.has_value());
  setTariff(*page, false);
  EXPECT_FALSE(page->_sharedTier);
}

}  // namespace
}  // namespace korvel::app
