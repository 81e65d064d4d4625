/*
 * Answers, from the service shown and the state's own fields, what the settings page may show or
 * start, and carries its result back to the opener. An operation that waits keeps the state
 * through self() or a weak handle, checks that the page is still mounted, and writes its outcome
 * with rebuild(). On the back arrow, leave() merges the nested pages' result with the page's own
 * changes, turns it into a pop value and closes. Conditions are computed anew on each call from
 * the current fields, while the share load is fixed on its first read.
 */
#include "app/pages/settings/server_settings/state/server_settings_state.h"

#include <utility>

#include "app/models/service_operation.h"
#include "app/models/vpn_activity.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ServerSettingsState::ServerSettingsState() = default;

ServerSettingsState::~ServerSettingsState() = default;

const std::string& ServerSettingsState::serviceId() const { return service().id(); }

bool ServerSettingsState::hasId() const { return !serviceId().empty(); }

std::shared_ptr<ServerSettingsState> ServerSettingsState::self() {
  return std::static_pointer_cast<ServerSettingsState>(shared_from_this());
}

// A destroyed state and an unmounted one both give null. The cast is unchecked, so the handle must
// come from a ServerSettingsState.
std::shared_ptr<ServerSettingsState> ServerSettingsState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  return std::static_pointer_cast<ServerSettingsState>(state);
}

// Doubt counts as current: a missing scope, a missing callback and a callback without an answer
// all pass. An outdated scope or an explicit false fails.
bool ServerSettingsState::ownerCurrent() const {
  if (redeployScope && !redeployScope->isCurrent()) return false;
  if (!props().isCurrent) return true;
  std::optional<bool> answer = props().isCurrent();
  return !answer.has_value() || *answer;
}

// The test holds the state weakly, so keeping it does not prolong the page's life. Once the state
// is destroyed it answers false; a closed page whose state is still held can go on answering true.
CurrencyTest ServerSettingsState::ownerTest() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<ui::StateBase> state = weak.lock();
    return state && static_cast<const ServerSettingsState&>(*state).ownerCurrent();
  };
}

bool ServerSettingsState::pageCurrent() const { return mounted() && ownerCurrent(); }

void ServerSettingsState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    // An empty `change` is passed on here as a plain redraw; the other branch must check it, since
    // calling an empty std::function throws.
    setState(change);
  } else if (change) {
    change();
  }
}

void ServerSettingsState::close(std::any result) {
  if (!mounted()) return;
  MyNavigator::pop(context(), std::move(result));
}

ServiceSettingsResult ServerSettingsState::leavingResult() const {
  ServiceSettingsResult own;
  // Both flags map to the same result, because the opener is told of a split change as an IP
  // family change.
  if (ipFamilyChanged || splitChanged) own = ServiceSettingsChange::ipFamilyChanged;
  return mergeServiceSettingsResult(pendingResult, own);
}

void ServerSettingsState::leave() { close(popValueOf(leavingResult())); }

// The texts are wrapped in std::string on purpose: a bare literal would be stored as const char*,
// and a cast of the std::any to std::string would then fail.
std::any ServerSettingsState::popValueOf(ServiceSettingsResult result) {
  if (!result) return {};
  switch (*result) {
    case ServiceSettingsChange::rebuild:
      return std::any(true);
    case ServiceSettingsChange::locationChanged:
      return std::any(std::string("location_changed"));
    case ServiceSettingsChange::ipFamilyChanged:
      return std::any(std::string("ip_family_changed"));
  }
  return {};
}

std::string ServerSettingsState::text(const std::string& key) const {
  if (!mounted()) return key;
  return ui::Localizations::of(context()).tr(key);
}

std::string ServerSettingsState::uiLanguage() const {
  if (!mounted()) return "en";
  return ui::Localizations::of(context()).languageCode();
}

bool ServerSettingsState::isShared() const { return service().isSharedVpn(); }
bool ServerSettingsState::isGuest() const { return service().isGuest(); }
bool ServerSettingsState::isCorporate() const { return service().isCorporate(); }
bool ServerSettingsState::isExternal() const { return service().isExternal(); }
bool ServerSettingsState::isFree() const { return service().isFree(); }
bool ServerSettingsState::isTestDrive() const { return service().isGuestTest(); }
bool ServerSettingsState::isManageable() const { return service().canManageInKorvel(); }

bool ServerSettingsState::isServiceReady() const { return VPNProtocolFactory::hasAnyConfiguredProtocol(service()); }

bool ServerSettingsState::canChangeLocation() const {
  if (!isManageable() || isTestDrive() || isFree()) return false;
  // A shared seat that is not ready passes as long as it has no provisioning record; any other
  // service that is not ready is refused.
  return isServiceReady() || (isShared() && !service().provisioning().has_value());
}

bool ServerSettingsState::canChangeIp() const { return !isShared() && canChangeLocation(); }

bool ServerSettingsState::canReinstall() const { return !isShared(); }

bool ServerSettingsState::canRedeploy() const { return !isShared(); }

bool ServerSettingsState::restartRunning() const {
  return restartStarting || restartUi == RestartUi::running || restartUi == RestartUi::slow;
}

bool ServerSettingsState::restartBusy() const { return restartRunning() || restartCooldownSeconds.has_value(); }

bool ServerSettingsState::changeIpAllowed() const {
  return !changeIpCooldownSeconds.has_value() && !changeIpTooSoon && !changingIp;
}

// Any restartUi value hides the panel for a restart, done and failed included, and any
// redeployPhase does so for a redeploy. An operation this page has no status for, such as a
// restart begun elsewhere, keeps the panel.
bool ServerSettingsState::showOperationPanel() const {
  if (!isManageable()) return false;
  if (!vpnActivityOf(service()).has_value()) return false;
  const std::optional<ServiceOperation>& running = service().operation();
  if (running && running->kind() == ServiceOperationKind::restart && (restartStarting || restartUi.has_value())) {
    return false;
  }
  if (running && running->kind() == ServiceOperationKind::redeploy && redeployPhase.has_value()) return false;
  return true;
}

bool ServerSettingsState::autoPairExitWithEntryRow() const {
  if (service().isRuAutoPairEntry()) return false;
  std::shared_ptr<const ActiveServiceList> cached = ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  if (!cached) return false;
  for (const ActiveServicePtr& other : *cached) {
    if (!other || !other->isRuAutoPairEntry() || !other->pairedExitServiceId()) continue;
    // The paired exit is a number and the service id is text, so they are compared as text: 501
    // matches "501".
    if (std::to_string(*other->pairedExitServiceId()) == serviceId()) return true;
  }
  return false;
}

std::optional<EntryOptions> ServerSettingsState::entryOptions() const {
  if (!service().isRuAutoPairEntry() || !service().pairedExitServiceId()) return std::nullopt;
  return PairEntryWatch::instance().optionsFor(*service().pairedExitServiceId());
}

const std::optional<ShareLoad>& ServerSettingsState::shareLoadNow() {
  // The flag tells "read, and there is none" from "not read yet". Without it, each call would
  // overwrite a fetched load with the one the service carries.
  if (!shareLoadFixed) {
    shareLoadFixed = true;
    shareLoad = isGuest() ? std::nullopt : service().shareLoad();
  }
  return shareLoad;
}

}  // namespace korvel::app
