// The app's route table: each destination opens its page under the page's own label, built
// from the destination's arguments.

#include "app/main/root/app_route_table.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/assistant/navigation/catalog_route.h"
#include "app/features/assistant/screen_routes.h"
#include "app/pages/subscription/nopay/nopay_checkout_pages.h"
#include "app/features/change_location/change_location_route.h"
#include "app/models/active_service.h"
#include "app/pages/announcements/announcements_page.h"
#include "app/pages/gifts/gifts_page.h"
#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/pages/settings/change_language/change_language_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/pages/sign_in/login_page.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/pages/support/support_page.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/protocol_ports/protocol_ports_route.h"
#include "app/widgets/settings/location_split/location_split_route.h"
#include "lib/json/json.h"

namespace korvel::app {
namespace {

using toolkit::ui::WidgetPtr;

// The page as its type, or null when the destination built another.
template <class Page>
const Page* as(const WidgetPtr& page) {
  return dynamic_cast<const Page*>(page.get());
}

struct DestinationCase {
  const char* name;
  const char* label;
  std::any args;
  // True when the page is the destination's and carries what the arguments asked for.
  std::function<bool(const WidgetPtr&)> opened;
};

ActiveServicePtr aService() {
  static const ActiveServicePtr service = ActiveService::fromJson(json::Json{{"id", "s1"}});
  return service;
}

const DestinationCase kDestinations[] = {
    {app_route::announcements, "Announcements Page", {}, [](const WidgetPtr& p) { return as<AnnouncementsPage>(p); }},
    {app_route::gifts, "Gifts Page", {},
     [](const WidgetPtr& p) { return as<GiftsPage>(p) && as<GiftsPage>(p)->props.pushed; }},
    {app_route::referral, "Referral Page", {}, [](const WidgetPtr& p) { return as<ReferralPage>(p); }},
    {app_route::rireConnect, "Rire Connect Page", std::optional<std::string>("42"),
     [](const WidgetPtr& p) { return as<RireConnectPage>(p) && as<RireConnectPage>(p)->props.serviceId == "42"; }},
    {app_route::rireConnect, "Rire Connect Page", std::optional<std::string>(),
     [](const WidgetPtr& p) { return as<RireConnectPage>(p) && !as<RireConnectPage>(p)->props.serviceId; }},
    {app_route::blockedSites, "Blocked Sites Page", {}, [](const WidgetPtr& p) { return as<BlockedSitesPage>(p); }},
    {app_route::changeLanguage, "Change Language Page", {},
     [](const WidgetPtr& p) { return as<ChangeLanguagePage>(p); }},
    {app_route::splitTunneling, "split_tunneling", {}, [](const WidgetPtr& p) { return as<SplitTunnelingPage>(p); }},
    {app_route::protocolPorts, "Protocols and ports",
     ProtocolPortsRoute{.serviceId = "svc-7", .locationLabel = "Oslo · 10.0.0.1"},
     [](const WidgetPtr& p) {
       const auto* page = as<ProtocolPortsPage>(p);
       return page && page->props.serviceId == "svc-7" && page->props.locationLabel == "Oslo · 10.0.0.1";
     }},
    {app_route::locationSplit, "Location Split Page",
     LocationSplitRoute{.settingsServiceId = "svc-3", .savedEntryServiceId = "svc-1"},
     [](const WidgetPtr& p) {
       const auto* page = as<LocationSplitPage>(p);
       return page && page->props.settingsServiceId == "svc-3" && page->props.savedEntryServiceId == "svc-1";
     }},
    {app_route::login, "Login Page", std::optional<LoginAutoStart>(LoginAutoStart::google),
     [](const WidgetPtr& p) {
       const auto* page = as<LoginPage>(p);
       return page && page->props.autoStart == LoginAutoStart::google;
     }},
    {app_route::login, "Login Page", {},
     [](const WidgetPtr& p) { return as<LoginPage>(p) && !as<LoginPage>(p)->props.autoStart; }},
    {app_route::serverSettings, "Server Settings Page", aService(),
     [](const WidgetPtr& p) { return as<ServerSettingsPage>(p) && as<ServerSettingsPage>(p)->props.service == aService(); }},
    {app_route::subscription, "Subscription Page",
     CatalogRoute{.countryCode = "no", .termMonths = 12, .autoPurchaseProductId = "year"},
     [](const WidgetPtr& p) {
       const auto* page = as<SubscriptionPage>(p);
       return page && page->props.countryCode == "no" && page->props.initialTermMonths == 12 &&
              page->props.autoPurchaseProductId == "year";
     }},
    {app_route::changeLocation, "Change Location Page", ChangeLocationRoute{.findBestOnOpen = true},
     [](const WidgetPtr& p) {
       const auto* page = as<ChangeLocationPage>(p);
       return page && page->props.findBestOnOpen && !page->props.nopaySource;
     }},
    {app_route::support, "Support Page",
     SupportRoute{.source = SupportSource::appZel, .text = "hello", .category = SupportCategory::billing},
     [](const WidgetPtr& p) {
       const auto* page = as<SupportPage>(p);
       return page && page->props.source == SupportSource::appZel && page->props.text == "hello" &&
              page->props.category == SupportCategory::billing;
     }},
    {app_route::settings, "Settings Page", SettingsRoute{.onLogout = [] {}},
     [](const WidgetPtr& p) { return as<SettingsPage>(p) && as<SettingsPage>(p)->props.onLogout; }},
};

class AppRouteTableTest : public ::testing::TestWithParam<DestinationCase> {
 protected:
  AppRouteTableTest() { AppRoutes::clear(); }
  ~AppRouteTableTest() override { AppRoutes::clear(); }
};

TEST_P(AppRouteTableTest, OpensThePageUnderItsLabelWithTheArguments) {
  const DestinationCase& c = GetParam();
  defineAppRoutes();
  ASSERT_TRUE(AppRoutes::has(c.name));
  EXPECT_EQ(AppRoutes::label(c.name), c.label);
  EXPECT_TRUE(c.opened(AppRoutes::page(c.name, c.args)));
  EXPECT_EQ(AppRoutes::route(c.name, c.args)->settings().name, c.label);
}

// The test drive's keep-and-buy flow reaches the purchase pages through the step the table
// hands it.
TEST(AppRouteTableWiringTest, TheKeepFlowGetsThePurchasePagesStep) {
  setNopayCheckoutPagesOpener(nullptr);
  defineAppRoutes();
  const NopayCheckoutPagesOpener& open = nopayCheckoutPagesOpener();
  ASSERT_TRUE(open);
  using Step = toolkit::async::Future<NopayCheckoutPagesOutcome> (*)(std::function<toolkit::ui::BuildContext*()>,
                                                                     NopayCheckoutPagesInputs);
  ASSERT_NE(open.target<Step>(), nullptr);
  EXPECT_EQ(*open.target<Step>(), &openNopayCheckoutPages);
  AppRoutes::clear();
}

INSTANTIATE_TEST_SUITE_P(Destinations, AppRouteTableTest, ::testing::ValuesIn(kDestinations),
                         [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

}  // namespace
}  // namespace korvel::app
