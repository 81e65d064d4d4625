// Selecting the home page's service after every change of the list: the user's own choice
// stays, a running tunnel is followed, a service bought a moment ago is waited for, and the
// controller's rule picks among the rest.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/watches/new_service_watch.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/local_stores/purchased_service_intent.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/services/startup/pair_selection_migration.h"

namespace korvel::app {

namespace {

constexpr time::Duration kPurchaseHold = std::chrono::seconds(60);
constexpr time::Duration kPurchaseHoldSlack = std::chrono::milliseconds(50);

std::string currentOwner() { return MyAPI::_accessTokenOwner(MyAPI::accessToken); }

// The connection history's times, as the pair selection migration compares them.
std::optional<std::int64_t> connectedAtOf(const std::string& id) {
  return VpnConnectionHistory::instance().connectedAtMs(id);
}

bool isListed(const ActiveServiceList& services, const std::string& id) {
  for (const ActiveServicePtr& service : services) {
    if (service->id() == id) return true;
  }
  return false;
}

}  // namespace

void HomePageState::_ensureSelectedService() {
  // The split-exit notices follow the account's loaded list: dismissals of exits that came
  // back are dropped, and the split's exits are checked against the services (the watch asks
  // the backend at most every ten minutes for an unchanged list). A list seeded before the
  // first load (the saved free service alone) would drop every dismissal: it is left alone.
  if (_servicesList._servicesFetchedOnce) {
    SplitExitDismissals::instance().reconcile(_servicesList._services).ignore();
    SplitMissingExitsWatch::instance().check(_servicesList._services).ignore();
  }
  PairEntryWatch::instance().check(_servicesList._services);
  _reconcileHomeCards();
  VpnConnectionHistory& history = VpnConnectionHistory::instance();
  std::optional<std::string> lastId = history.lastConnectedServiceId();
  lastId = PairSelectionMigration::redirect(lastId, connectedAtOf);
  const std::optional<std::string> pinnedId = _servicesList._pinnedServiceId();
  const std::optional<std::string> preferredId = pinnedId ? pinnedId : lastId;

  _servicesList._services = history.sorted(_servicesList._services, pinnedId);

  const auto [avoidFree, purchasedId] = _purchasedSelection(lastId);

  bool anySplit = false;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (!service->isFree() && !service->isGuest() && service->splitTunneling()) anySplit = true;
  }
  bool preferredOk = false;
  if (preferredId) {
    preferredOk =
        isListed(_servicesList._services, *preferredId) || (_selectedService && _selectedService->splitTunneling());
  }

  ActiveServicePtr keep;
  if (_selection._customerChoseService) {
    keep = _selectedService;
  } else if (_selectedService && preferredId && _selectedService->id() == *preferredId && preferredOk) {
    const bool droppedForSplit = anySplit && !pinnedId && !_selectedService->splitTunneling();
    if (!droppedForSplit) keep = _selectedService;
  }

  ActiveServicePtr chosen = MyVPN::resolveSelectedService(_protocol, keep, _servicesList._services,
                                                           {.activeServiceId = pinnedId,
                                                            .avoidFree = avoidFree,
                                                            .lastConnectedServiceId = lastId,
                                                            .purchasedServiceId = purchasedId});
  if (!chosen && !_servicesList._services.empty() && !avoidFree) {
    for (const ActiveServicePtr& service : _servicesList._services) {
      if (service->isShared() || service->isGuest()) {
        chosen = service;
        break;
      }
    }
  }
  _selectedService = _migratedPairSelection(std::move(chosen));
}

std::pair<bool, std::optional<std::string>> HomePageState::_purchasedSelection(
    const std::optional<std::string>& lastId) {
  const bool tunnelLive = MyVPN::state().activeServiceId.has_value() && !MyVPN::state().activeServiceId->empty();
  const std::optional<std::string> pending = PurchasedServiceIntent::instance().pendingFor(currentOwner());
  if (pending) {
    // A running tunnel is never moved away from.
    if (tunnelLive && *MyVPN::state().activeServiceId != *pending) return {false, std::nullopt};
    if (isListed(_servicesList._services, *pending)) return {false, pending};
    return {_holdForPurchase(), std::nullopt};
  }
  // A user sitting on the free tier is moved once to a paid service that just appeared.
  if (tunnelLive || _selection._customerChoseService || !lastId) return {false, std::nullopt};
  const ActiveService* last = nullptr;
  std::vector<std::string> paidIds;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (service->id() == *lastId && !last) last = service.get();
    if (!service->isFree()) paidIds.push_back(service->id());
  }
  if (!last || !last->isFree()) return {false, std::nullopt};
  NewServiceWatch& watch = NewServiceWatch::instance();
  const std::string owner = currentOwner();
  const std::optional<std::string> offered = watch.candidate(owner, paidIds);
  if (!offered) return {false, std::nullopt};
  watch.markOffered(owner, *offered);
  return {false, offered};
}

bool HomePageState::_holdForPurchase() {
  if (_servicesList._servicesFetchedOnce || _selection._purchaseHoldCancelled) return false;
  const std::optional<time::WallTime>& at = PurchasedServiceIntent::instance().rememberedAt();
  if (!at) return false;
  // The intent's time is on the local stores' clock.
  const time::Duration left = kPurchaseHold - (LocalStoreContext::get().wallNow() - *at);
  if (left <= time::Duration::zero()) return false;
  if (_selection._purchaseHoldTimer) _selection._purchaseHoldTimer->cancel();
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  _selection._purchaseHoldTimer.emplace(left + kPurchaseHoldSlack, [this, weak] {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    if (!me || !mounted()) return;
    update([this] { _ensureSelectedService(); });
  });
  return true;
}

void HomePageState::_servicesFailedForPurchase() {
  if (_selection._purchaseHoldCancelled) return;
  if (!PurchasedServiceIntent::instance().pendingFor(currentOwner())) return;
  _selection._purchaseHoldCancelled = true;
  if (mounted()) update([this] { _ensureSelectedService(); });
}

ActiveServicePtr HomePageState::_migratedPairSelection(ActiveServicePtr service) const {
  if (!service || !VpnConnectionHistory::instance().loaded()) return service;
  ActiveServicePtr migrated = PairSelectionMigration::migrate(_servicesList._services, service->id(), connectedAtOf);
  if (!migrated || _selection._customerChoseService) return service;
  const std::optional<std::string> pinnedId = _servicesList._pinnedServiceId();
  if (pinnedId && *pinnedId == service->id()) return service;
  MyVPN::trace("pair selection: " + service->id() + " -> " + migrated->id() + " (back to the exit)");
  return migrated;
}

}  // namespace korvel::app
