// Polling the account's services and reloading them on the events that change them: the
// page's 5 s tick decides when a background revalidation is due (every 300 to 360 s while
// active, 600 to 720 s while inactive, every tick while services are being set up or after
// another screen changed them; a due poll also reloads the free tier while no free service is
// saved), and the listeners registered at set-up react to changes of
// the services elsewhere, the company state, a revoked company device key, the connection
// history, a purchase and the dismissed notices.

#include <random>
#include <set>
#include <string>

#include "app/services/business/business_state.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/local_stores/home_card_dismissals.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/token_refresh/token_refresh.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

// A services change elsewhere polls on each of the next 12 ticks (one minute).
constexpr int kFastPollTicksAfterChange = 12;

}  // namespace

void HomePageState::_initServicePolling() {
  const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  auto on = [weak](void (HomePageState::*handler)()) {
    return [weak, handler] {
      if (auto page = _mountedPage(weak)) ((*page).*handler)();
    };
  };
  _polling._pollListeners.push_back(
      MyAPI::accountRevision().addScopedListener(on(&HomePageState::_onSuspendedAccountChanged)));
  _polling._pollListeners.push_back(ActiveServicesCacheService::instance().refreshRequests().addScopedListener(
      on(&HomePageState::_onServicesChanged)));
  _polling._pollListeners.push_back(
      BusinessState::instance().addScopedListener(on(&HomePageState::_onBusinessChanged)));
  // The company side loads now and refreshes itself from here on (every 300 s with a company).
  BusinessState::instance().start();
  _polling._pollListeners.push_back(
      VpnConnectionHistory::instance().addScopedListener(on(&HomePageState::_onConnectionHistoryChanged)));
  _polling._pollListeners.push_back(
      PurchasedServiceIntent::instance().addScopedListener(on(&HomePageState::_onPurchasedServiceIntentChanged)));
  _polling._pollListeners.push_back(
      HomeCardDismissals::instance().changes().addScopedListener(on(&HomePageState::_onDismissalsChanged)));
  HomeCardDismissals::instance().load().ignore();
  _polling._pollListeners.push_back(
      SuspendedNoticeDismissals::instance().revision().addScopedListener(on(&HomePageState::_onDismissalsChanged)));
  SuspendedNoticeDismissals::instance().load().ignore();
  NewServiceWatch::instance().load().ignore();
  _polling._pollListeners.push_back(
      DraxoEnrollment::corporateKeyRevoked().addScopedListener(on(&HomePageState::_onCorporateDeviceRevoked)));
}

void HomePageState::_disposeServicePolling() {
  _polling._pollListeners.clear();
  // A push selection or suspended load still waiting finds its token or generation moved.
  _selection._pushSelectToken.reset();
  ++_suspended._suspendedGeneration;
}

void HomePageState::_servicesPollTick() {
  const bool signedIn = _signedIn();
  if (signedIn) TokenRefresh::keepTokenFresh().ignore();
  // The live tunnel's own rules ride on the same tick: a dropped tunnel is resumed, and the
  // button follows the tunnel while the app is in front.
  _autoResumeTick();
  if (!_reactions._appInBackground) _syncLiveTunnelStatus().ignore();
  if (_reactions._appInBackground || !signedIn) return;

  std::set<std::string> unconfigured;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (!VPNProtocolFactory::hasAnyConfiguredProtocol(*service)) unconfigured.insert(service->id());
  }
  const time::MonoTime now = toolkit::async::Executor::current()->now();
  const bool provisioning = _polling._pollPolicy.provisioningFast(unconfigured, now);

  bool fastTick = false;
  if (_polling._fastPollTicksLeft > 0) {
    --_polling._fastPollTicksLeft;
    fastTick = true;
  }

  if (!fastTick && !provisioning) {
    const int ticks = servicesPollTicks(_reactions._appInactive);
    const int jitter = _polling._servicesPollJitter(ticks);
    ++_polling._ticksSincePoll;
    if (_polling._ticksSincePoll < ticks + jitter) return;
    // Not allowed now: the count stays at the threshold, so every next tick asks again.
    if (!ApiBackoff::instance().allow()) return;
  }

  _polling._ticksSincePoll = 0;
  _polling._pollJitterTicks.reset();
  // Without a saved free service the free tier may have become usable since the last load;
  // the load also routes the free upsell again.
  if (!_free._hasSavedFreeService) _loadFreeAvailable().ignore();
  _revalidateActiveServersInBackground(false).future().ignore();
}

void HomePageState::_onServicesChanged() {
  _polling._fastPollTicksLeft = kFastPollTicksAfterChange;
  _polling._pollPolicy.clearSuspendedStamp();
  _revalidateActiveServersInBackground(true).future().ignore();
}

void HomePageState::_onBusinessChanged() { update({}); }

void HomePageState::_onDismissalsChanged() { update({}); }

void HomePageState::_onCorporateDeviceRevoked() {
  const DraxoEnrollment::RevokedCorporateKey& revoked = DraxoEnrollment::corporateKeyRevoked().value();
  if (!revoked || !_selectedService || !_selectedService->isCorporate()) return;
  if (revoked->first != MyAPI::_accessTokenOwner(MyAPI::accessToken) || revoked->second != _selectedService->id())
    return;
  update([this] { _setHomeError(_text("corporate_device_revoked"), {.origin = HomeErrorOrigin::capture()}); });
}

void HomePageState::_onConnectionHistoryChanged() {
  VpnConnectionHistory& history = VpnConnectionHistory::instance();
  const std::optional<std::string> last = history.lastConnectedServiceId();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  if (last && !owner.empty() && PurchasedServiceIntent::instance().pendingFor(owner) == last) {
    PurchasedServiceIntent::instance().forget(last).ignore();
  }
  update([this, &history] {
    _servicesList._services = history.sorted(_servicesList._services, _servicesList._pinnedServiceId());
  });
  // A connect through a paired entry confirms an entry switch that waits for it.
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (last && service && service->id() == *last) PairEntryWatch::instance().onConnected(*service).ignore();
  }
}

void HomePageState::_onPurchasedServiceIntentChanged() {
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  if (owner.empty() || !PurchasedServiceIntent::instance().pendingFor(owner)) return;
  _selection._customerChoseService = false;
  _selection._purchaseHoldCancelled = false;
  if (_servicesList._services.empty()) return;
  update([this] { _ensureSelectedService(); });
  _syncSelectedProtocolWithService();
}

void HomePageState::_onSuspendedAccountChanged() {
  // The old account's suspended list goes at once; a load still running for it is dropped
  // by the raised generation, and the next fetch loads the new account's list.
  ++_suspended._suspendedGeneration;
  _polling._pollPolicy.clearSuspendedStamp();
  _selection._pushSelectToken.reset();
  update([this] {
    _suspended._suspendedServices.clear();
    _suspended._suspendedScope.reset();
    _suspended._suspendedLoading = true;
    _suspended._suspendedFailed = false;
    _suspended._suspendedLoadRevision.reset();
    _suspended._suspendedLoadOwner.reset();
  });
}

void HomePageState::_loadSuspendedServicesIfDue() {
  if (!_signedIn()) return;
  if (_polling._pollPolicy.suspendedDue(toolkit::async::Executor::current()->now())) _loadSuspendedServices().ignore();
}

}  // namespace korvel::app
