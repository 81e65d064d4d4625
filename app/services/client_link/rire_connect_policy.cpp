/*
 * Holds two switches and a gateway allowance for the whole process, and ties the allowance to the
 * account revision it was learned under. Values enter through applyServerPolicy, which drops stale
 * ones and raises policyRevision once after everything is stored. Reading the allowance compares
 * revisions again, and refreshTask loads account info only when that read gives none.
 */
#include "app/services/client_link/rire_connect_policy.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"

namespace korvel::app {

namespace async = toolkit::async;

RireConnectPolicy& RireConnectPolicy::instance() {
  // Allocated once and never deleted, so no destructor runs at process exit.
  static auto* policy = new RireConnectPolicy();
  return *policy;
}

void RireConnectPolicy::_ensureAccountListener() {
  AccountRevision& revision = MyAPI::accountRevision();
  // The address is compared as well as the flag, so a replaced counter gets a listener of its own.
  if (_listening && _listenedTo == &revision) return;
  _listening = true;
  _listenedTo = &revision;
  _accountListener = revision.addScopedListener([] { instance()._onAccountRevisionChanged(); });
}

void RireConnectPolicy::_onAccountRevisionChanged() {
  // An allowance already stored under the new revision survives: stored 5 with current 5 only
  // raises, stored 4 is forgotten first.
  if (_gatewayCheckoutRevision && *_gatewayCheckoutRevision != MyAPI::accountRevision().value()) {
    _gatewayCheckoutAllowed.reset();
    _gatewayCheckoutRevision.reset();
  }
  raiseRevision();
}

void RireConnectPolicy::applyServerPolicy(bool gatewayCheckoutAllowed, bool connectEnabled, bool multiRouteX2Enabled,
                                          int accountRevision) {
  _ensureAccountListener();
  if (accountRevision != MyAPI::accountRevision().value()) return;
  bool changed = _serverEnabled.setValue(connectEnabled);
  // setValue stands left of || so that it runs even when the first switch changed; swapped,
  // short-circuiting would leave the second switch at its old value.
  changed = _multiRouteX2Enabled.setValue(multiRouteX2Enabled) || changed;
  // The same allowance under a new revision still counts as a change: true at 4, then true at 5,
  // stores 5 and raises.
  if (_gatewayCheckoutAllowed != gatewayCheckoutAllowed || _gatewayCheckoutRevision != accountRevision) {
    _gatewayCheckoutAllowed = gatewayCheckoutAllowed;
    _gatewayCheckoutRevision = accountRevision;
    changed = true;
  }
  if (changed) raiseRevision();
}

void RireConnectPolicy::applyAccountInfo(const AccountInfo& info, int accountRevision) {
  applyServerPolicy(info.allowsGatewayCheckout(), info.rireConnectEnabled(), info.rireMultiRouteX2Enabled(),
                    accountRevision);
}

std::optional<bool> RireConnectPolicy::_currentServerGatewayCheckoutAllowed() {
  _ensureAccountListener();
  if (!_gatewayCheckoutAllowed || _gatewayCheckoutRevision != MyAPI::accountRevision().value()) return std::nullopt;
  if (*_gatewayCheckoutAllowed && !MyAPI::auth()) return std::nullopt;
  return _gatewayCheckoutAllowed;
}

async::Future<bool> RireConnectPolicy::refreshGatewayAccess(AccountLoader accountLoader) {
  return refreshTask(std::move(accountLoader)).future();
}

async::Task<bool> RireConnectPolicy::refreshTask(AccountLoader accountLoader) {
  RireConnectPolicy& policy = instance();
  policy._ensureAccountListener();
  // Taken before the loader runs, because the account may change while this coroutine is
  // suspended; info requested under 4 is not applied once the counter reads 5.
  const int revision = MyAPI::accountRevision().value();
  if (!accountLoader || !MyAPI::auth()) co_return true;
  if (policy._currentServerGatewayCheckoutAllowed()) co_return true;
  std::optional<AccountInfo> info;
  try {
    async::Future<std::optional<AccountInfo>> loading = accountLoader();
    info = co_await loading;
  } catch (...) {
    // A loader that fails or times out leaves the policy as it was.
    info.reset();
  }
  if (info && MyAPI::accountRevision().value() == revision) policy.applyAccountInfo(*info, revision);
  co_return true;
}

void RireConnectPolicy::reset() {
  _serverEnabled.setValue(true);
  _multiRouteX2Enabled.setValue(true);
  _policyRevision.setValue(0);
  _gatewayCheckoutAllowed.reset();
  _gatewayCheckoutRevision.reset();
  _accountListener.reset();
  // Clearing the flag and the address makes the next apply or refresh install the listener again,
  // even on the same counter.
  _listening = false;
  _listenedTo = nullptr;
}

}  // namespace korvel::app
