// Loading the free tier for the home page: its capabilities and configuration, the saved free
// service the list shows beside the paid services, and the checkout route of the free upsell.

#include "app/models/free_tier/free_vpn_location.h"
#include "app/pages/home/model/free_saved_service.h"
#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/free_upsell_route.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Asks the purchase route how the upsell may show; the answer counts only while the page is
// mounted and still resolves this very upsell.
Task<void> resolveHomeRouteIssued(std::weak_ptr<toolkit::ui::StateBase> weak, FreeUpsell source) {
  std::optional<FreeUpsell> routed;
  try {
    Future<std::optional<FreeUpsell>> resolving = upsellForRoute(source);
    routed = co_await resolving;
  } catch (...) {
    co_return;  // no route: the cards keep showing the upsell without prices
  }
  const std::shared_ptr<HomePageState> page = HomePageState::_mountedPage(weak);
  if (!page || page->_free._homeUpsellSource != source) co_return;
  page->update([&] { page->_free._homeUpsellRouted = std::move(routed); });
}

}  // namespace

void HomePageState::_resolveHomeRoute(const std::optional<FreeUpsell>& upsell) {
  if (!upsell || !upsell->hasSums()) return;
  if (_free._homeUpsellSource == upsell) return;
  _free._homeUpsellSource = upsell;
  // The copy routed for an earlier upsell must not lend this one its prices.
  _free._homeUpsellRouted.reset();
  Task<void> resolving = resolveHomeRouteIssued(weak_from_this(), *upsell);
  (void)resolving;
}

Task<void> HomePageState::_loadFreeAvailable() {
  if (!MyAPI::hasAccessToken()) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  const AccountRequestScope scope = account.scope;
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  // Handed to every request, so a late reply is dropped by the request itself.
  const CurrencyTest current = [weak, account] {
    auto page = weak.lock();
    return page && page->mounted() && MyAPI::hasAccessToken() && account.accountCurrent();
  };

  Task<DataOrFailure<json::Json>> capabilitiesCall = freeVpnRequest("capabilities", scope, current);
  Task<DataOrFailure<json::Json>> configCall = freeVpnRequest("config", scope, current);
  const DataOrFailure<json::Json> capabilitiesReply = co_await capabilitiesCall;
  const DataOrFailure<json::Json> configReply = co_await configCall;
  if (!current()) co_return;

  std::optional<FreeVpnCapabilities> capabilities;
  if (capabilitiesReply.isSuccess() && capabilitiesReply.data()) {
    capabilities = FreeVpnCapabilities::fromJson(*capabilitiesReply.data());
  }
  const bool ready = capabilities && capabilities->ready();

  FreeConfigReading config;
  if (configReply.isSuccess() && configReply.data()) config = readFreeConfig(*configReply.data());
  ActiveServicePtr built;
  if (config.exitCityId) {
    Task<DataOrFailure<json::Json>> locationsCall = freeVpnRequest("locations", scope, current);
    const DataOrFailure<json::Json> locationsReply = co_await locationsCall;
    if (!current()) co_return;
    std::vector<FreeVpnLocation> locations;
    if (locationsReply.isSuccess() && locationsReply.data() && locationsReply.data()->is_object()) {
      const json::Json& data = *locationsReply.data();
      if (auto list = data.find("locations"); list != data.end()) {
        const std::string language = toolkit::ui::Localizations::of(context()).languageCode();
        locations = FreeVpnLocation::listFromJson(*list, language);
      }
    }
    const std::optional<FreeVpnLimits> limits = capabilities ? capabilities->limits : std::nullopt;
    built = ActiveService::fromJson(savedFreeServiceJson(*config.exitCityId, locations, limits));
  }
  if (!current()) co_return;

  // Until the checkout route keeps the upsell's prices, the home cards show it without them.
  _resolveHomeRoute(capabilities ? capabilities->upsell : std::nullopt);
  update([&] {
    _free._freeReady = ready;
    _free._freeCapabilities = capabilities;
    _free._savedFreeService = built;
    _free._domesticCountryCode = config.domesticCountryCode;
    _free._hasSavedFreeService = built != nullptr;

    bool hadSaved = false;
    ActiveServiceList without;
    for (const ActiveServicePtr& service : _servicesList._services) {
      if (service->id() == kSavedFreeServiceId) {
        hadSaved = true;
      } else {
        without.push_back(service);
      }
    }
    ActiveServiceList next = _free._withSavedFreeService(without);
    bool hasSaved = false;
    for (const ActiveServicePtr& service : next) hasSaved = hasSaved || service->id() == kSavedFreeServiceId;
    if (!hadSaved && !hasSaved) return;
    _servicesList._services = std::move(next);
    ++_servicesList._listRevision;
    if (_servicesList._services.empty() && !(_selectedService && _selectedService->id() == kSavedFreeServiceId)) return;
    _ensureSelectedService();
    _syncSelectedProtocolWithService();
  });
}

}  // namespace korvel::app
