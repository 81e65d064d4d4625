#include "app/main/root/app_route_table.h"

#include <any>
#include <optional>

#include "app/features/assistant/navigation/catalog_route.h"
#include "app/features/assistant/screen_routes.h"
#include "app/features/change_location/change_location_route.h"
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
#include "app/pages/subscription/nopay/nopay_checkout_pages.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/pages/support/support_page.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/protocol_ports/protocol_ports_route.h"
#include "app/widgets/settings/location_split/location_split_route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

// The page of a destination that takes no arguments.
template <class Page, class Props = typename Page::Props>
AppRouteEntry plain(Props props = {}) {
  return {.label = Page::kRouteName, .page = [props](const std::any&) -> ui::WidgetPtr { return Page::create(props); }};
}

ui::WidgetPtr protocolPortsPage(const std::any& args) {
  const auto& route = std::any_cast<const ProtocolPortsRoute&>(args);
  return ProtocolPortsPage::create(
      {.serviceId = route.serviceId, .locationLabel = route.locationLabel, .fetchPorts = route.fetchPorts});
}

ui::WidgetPtr locationSplitPage(const std::any& args) {
  const auto& route = std::any_cast<const LocationSplitRoute&>(args);
  return LocationSplitPage::create({.accountScope = route.accountScope,
                                    .isCurrent = route.isCurrent,
                                    .onServiceSettingsClosed = route.onServiceSettingsClosed,
                                    .settingsServiceId = route.settingsServiceId,
                                    .config = route.config,
                                    .savedEntryServiceId = route.savedEntryServiceId,
                                    .services = route.services,
                                    .presetLibrary = route.presetLibrary,
                                    .applyLimit = route.applyLimit});
}

ui::WidgetPtr loginPage(const std::any& args) {
  const auto* autoStart = std::any_cast<std::optional<LoginAutoStart>>(&args);
  return LoginPage::create({.autoStart = autoStart ? *autoStart : std::nullopt});
}

ui::WidgetPtr rireConnectPage(const std::any& args) {
  const auto* serviceId = std::any_cast<std::optional<std::string>>(&args);
  return RireConnectPage::create({.serviceId = serviceId ? *serviceId : std::nullopt});
}

ui::WidgetPtr serverSettingsPage(const std::any& args) {
  return ServerSettingsPage::create({.service = std::any_cast<ActiveServicePtr>(args)});
}

ui::WidgetPtr subscriptionPage(const std::any& args) {
  const auto& route = std::any_cast<const CatalogRoute&>(args);
  return SubscriptionPage::create({.package = route.package,
                                   .countryCode = route.countryCode,
                                   .cityId = route.cityId,
                                   .locations = {},
                                   .initialTermMonths = route.termMonths,
                                   .autoPurchaseProductId = route.autoPurchaseProductId,
                                   .onStorePurchased = route.onStorePurchased});
}

ui::WidgetPtr changeLocationPage(const std::any& args) {
  const auto& route = std::any_cast<const ChangeLocationRoute&>(args);
  return ChangeLocationPage::create({.accountScope = route.accountScope,
                                     .isCurrent = route.isCurrent,
                                     .nopaySource = route.nopaySource,
                                     .findBestOnOpen = route.findBestOnOpen});
}

ui::WidgetPtr supportPage(const std::any& args) {
  const auto& route = std::any_cast<const SupportRoute&>(args);
  return SupportPage::create({.source = route.source, .text = route.text, .category = route.category});
}

ui::WidgetPtr settingsPage(const std::any& args) {
  return SettingsPage::create({.onLogout = std::any_cast<const SettingsRoute&>(args).onLogout});
}

}  // namespace

void defineAppRoutes() {
  // The test drive's keep-and-buy flow runs over the purchase pages.
  setNopayCheckoutPagesOpener(&openNopayCheckoutPages);
  AppRoutes::define(app_route::announcements, plain<AnnouncementsPage>());
  AppRoutes::define(app_route::blockedSites, plain<BlockedSitesPage>());
  AppRoutes::define(app_route::changeLanguage, plain<ChangeLanguagePage>());
  AppRoutes::define(app_route::changeLocation, {.label = ChangeLocationPage::kRouteName, .page = changeLocationPage});
  AppRoutes::define(app_route::gifts, plain<GiftsPage>({.pushed = true}));
  AppRoutes::define(app_route::locationSplit, {.label = LocationSplitPage::kRouteName, .page = locationSplitPage});
  AppRoutes::define(app_route::login, {.label = LoginPage::kRouteName, .page = loginPage});
  AppRoutes::define(app_route::protocolPorts, {.label = ProtocolPortsPage::kRouteName, .page = protocolPortsPage});
  AppRoutes::define(app_route::referral, plain<ReferralPage>());
  AppRoutes::define(app_route::rireConnect, {.label = RireConnectPage::kRouteName, .page = rireConnectPage});
  AppRoutes::define(app_route::serverSettings, {.label = ServerSettingsPage::kRouteName, .page = serverSettingsPage});
  AppRoutes::define(app_route::settings, {.label = SettingsPage::kRouteName, .page = settingsPage});
  AppRoutes::define(app_route::splitTunneling, plain<SplitTunnelingPage>());
  AppRoutes::define(app_route::subscription, {.label = SubscriptionPage::kRouteName, .page = subscriptionPage});
  AppRoutes::define(app_route::support, {.label = SupportPage::kRouteName, .page = supportPage});
}

}  // namespace korvel::app
