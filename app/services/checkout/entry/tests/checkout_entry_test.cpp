// The checkout's route (store or web gateway, and why), the web order hand-off link with the
// choice it carries, and the app's page in an app store.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/entry/checkout_route.h"
#include "app/services/checkout/entry/order_handoff.h"
#include "app/services/checkout/entry/store_page_link.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/url.h"

namespace korvel::app {
namespace {

// Each row pairs a route with its reason, so a row fails when the right route is reached through
// the wrong rule. The text forms are checked after the table.
TEST(CheckoutRouteTest, FirstRuleThatAppliesDecides) {
  struct Case {
    InstallChannel channel;
    bool allowed;
    StorePlatform store;
    StoreState state;
    CheckoutDecision decision;
  };
  using R = CheckoutRoute;
  using W = CheckoutReason;
  // Sideload with the Play store goes to the gateway although the flag is false; with another
  // store it stays at the store until the flag allows the gateway. The two Play rows share the
  // state {true, true}: it is ignored while the flag is false, and once the flag is true it gives
  // storeUnresponsive and not the plain serverFlag.
  const std::vector<Case> cases = {
      {InstallChannel::developerId, false, StorePlatform::play, {}, {R::gateway, W::storeless}},
      {InstallChannel::sideload, false, StorePlatform::play, {}, {R::gateway, W::sideload}},
      // Sideloaded elsewhere: rules 3 and 4.
      {InstallChannel::sideload, false, StorePlatform::other, {}, {R::store, W::store}},
      {InstallChannel::sideload, true, StorePlatform::other, {}, {R::gateway, W::serverFlag}},
      {InstallChannel::play, false, StorePlatform::play, {true, true}, {R::store, W::store}},
      {InstallChannel::play, true, StorePlatform::play, {true, true}, {R::gateway, W::storeUnresponsive}},
      {InstallChannel::appStore, true, StorePlatform::other, {true, false}, {R::gateway, W::storeCatalogFailed}},
      {InstallChannel::unknown, true, StorePlatform::other, {}, {R::gateway, W::serverFlag}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(installChannelName(c.channel)) + (c.allowed ? " allowed" : " not allowed"));
    EXPECT_EQ(resolveCheckoutRoute(c.channel, c.allowed, c.store, c.state), c.decision);
  }
  // The store state is left out here, so this call also covers the default argument.
  const CheckoutDecision store = resolveCheckoutRoute(InstallChannel::play, false, StorePlatform::play);
  EXPECT_EQ(store.analyticsValue(), "store");
  EXPECT_EQ(toString(store.route), "CheckoutRoute.store");
  EXPECT_EQ(toString(CheckoutRoute::gateway), "CheckoutRoute.gateway");
  EXPECT_EQ(analyticsText(CheckoutReason::serverFlag), "server_flag");
  EXPECT_EQ(analyticsText(CheckoutReason::storeCatalogFailed), "store_catalog_failed");
  EXPECT_EQ(analyticsText(CheckoutReason::storeUnresponsive), "store_unresponsive");
  // No row of the table gives this reason, so only its text is checked.
  EXPECT_EQ(analyticsText(CheckoutReason::stickyGateway), "sticky_gateway");
}

// Whole links are compared, so the order of parameters, their encoding and the absence of dropped
// values are checked at once.
TEST(OrderHandoffTest, OnlyTheChoicesThatPassAreCarriedInOrder) {
  // Asked from SiteEndpoint and not written out, so the rows hold for whatever site base is
  // current.
  const std::string site = SiteEndpoint::url("");
  struct Case {
    std::string language;
    std::string tier;
    OrderHandoffChoice choice;
    std::string url;
  };
  // The "gold" row fails on every choice: an unknown tier, a term of 2 and a city without a group,
  // hence no query. "ab" is shorter than three characters and "two words" has a space, so both
  // promos are dropped. The language "xx" gets no prefix, yet its term is still carried.
  const std::vector<Case> cases = {
      {"en", "", {}, site + "/account-page/order"},
      {"en", "gold", {.cityId = "ber", .termMonths = 2}, site + "/account-page/order"},
      {"de", " Shared ", {.groupId = " de ", .cityId = " ber ", .promoCode = "  spring-24 ", .termMonths = 12},
       site + "/de/account-page/order?promo=SPRING-24&term_months=12&vpn_tier=shared&group_id=de&city_id=ber"},
      {"zh", "free", {.groupId = "nl", .cityId = "  "}, site + "/cn/account-page/order?vpn_tier=free&group_id=nl"},
      {"ru", "personal", {.promoCode = "ab"}, site + "/ru/account-page/order?vpn_tier=personal"},
      {"fr", "", {.promoCode = "two words"}, site + "/fr/account-page/order"},
      {"xx", "", {.termMonths = 6}, site + "/account-page/order?term_months=6"},
      // A value that would inject a parameter is encoded, never spliced in.
      {"en", "", {.groupId = "de&vpn_tier=free"}, site + "/account-page/order?group_id=de%26vpn_tier%3Dfree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(buildOrderHandoffUrl(c.language, c.tier, c.choice), c.url);
  }
}

TEST(StorePageLinkTest, AppleListingOrPlayDetailsOfThePackage) {
  const std::optional<text::Url> apple = text::Url::parse(storePageUriForPlatform(true));
  // An ASSERT, because the lines below dereference the parsed link.
  ASSERT_TRUE(apple);
  EXPECT_EQ(apple->hostLower(), "apps.apple.com");
  // Only the start of the path is checked, so the app's id in the listing can change without
  // touching this test.
  EXPECT_TRUE(apple->path().starts_with("/us/app/"));
  EXPECT_EQ(storePageUriForPlatform(false), "https://play.google.com/store/apps/details?id=com.korvelvpn.vpn");
}

}  // namespace
}  // namespace korvel::app
