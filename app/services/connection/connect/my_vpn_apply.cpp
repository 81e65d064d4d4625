// Configuration apply attempts and the controller's credential test.

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"

namespace korvel::app {

using toolkit::async::Future;
using namespace my_vpn;

// Ties a configuration change to the account, credentials and intent revision it began under, and
// treats it as stale once one of them moves on. The constructor takes the snapshot, isCurrent
// compares it with the present, and _adoptOwnIntent lets the attempt follow a revision taken on
// its behalf. Leases are counted in MyVPN's shared state until they are released, at the latest by
// finish. A captured stop, bound to one driver and one revision, cancels the attempt and begins
// the disconnect.
VPNConfigurationApplyAttempt::VPNConfigurationApplyAttempt(NullableTest caller)
    : accountRevision(accountRevisionNow()),
      accessOwner(tokenOwnerNow()),
      accountScope(captureScope()),
      analyticsOwner(MyAPI::trialAnalyticsOwner()),
      signedIn(signedInNow()),
      callerCurrent(std::move(caller)),
      intentRevision(MyVPN::state().intentRevision) {}

bool VPNConfigurationApplyAttempt::ownsAccount() const {
  return accountRevision == accountRevisionNow() && accessOwner == tokenOwnerNow();
}

bool VPNConfigurationApplyAttempt::_ownsCredentials() const { return MyVPN::_credentialsCurrent(accountScope, signedIn); }

bool VPNConfigurationApplyAttempt::isCurrent() const {
  return !cancelled && ownsAccount() && _ownsCredentials() && intentRevision == MyVPN::state().intentRevision &&
         notFalse(callerCurrent);
}

// For a stale attempt nothing is counted and the returned release does nothing. The weak
// self-reference needs a shared_ptr owner, so the first lease is taken after construction, not in
// the constructor.
std::function<void()> VPNConfigurationApplyAttempt::_lease() {
  if (!isCurrent()) return [] {};
  ++MyVPN::state().activeApplyLeases;
  const std::uint64_t id = ++_nextLease;
  std::weak_ptr<VPNConfigurationApplyAttempt> weak = weak_from_this();
  // Shared by the stored and the returned copy of the release, so the counter goes down once
  // however many of them are called.
  auto released = std::make_shared<bool>(false);
  std::function<void()> release = [weak, id, released] {
    if (*released) return;
    *released = true;
    --MyVPN::state().activeApplyLeases;
    if (auto self = weak.lock()) self->_releases.erase(id);
  };
  _releases.emplace(id, release);
  return release;
}

// Runs after the shared revision has already moved, when isCurrent would be false, so the
// attempt's own revision is compared instead. Holding 7, it accepts only the step from 7 to 8;
// anything else throws before a field is changed.
void VPNConfigurationApplyAttempt::_adoptOwnIntent(int previous, int next) {
  if (cancelled || !ownsAccount() || !_ownsCredentials() || previous != intentRevision || next != previous + 1) {
    throw toolkit::async::StateError(kNoLongerOwnsIntent);
  }
  intentRevision = next;
  ownsIntent = true;
  inFlight = true;
}

void VPNConfigurationApplyAttempt::finish() {
  const std::map<std::uint64_t, std::function<void()>> releases = _releases;  // each call removes itself
  for (const auto& [id, release] : releases) release();
}

void VPNConfigurationApplyAttempt::cancel() {
  if (cancelled) return;
  // Must come before cancelled is set, since that makes isCurrent false. Raising the shared
  // revision, say from 8 to 9, makes the connect that holds 8 stale; an attempt that has lost the
  // intent leaves the newer revision alone.
  if (inFlight && ownsIntent && isCurrent()) MyVPN::state()._lastStopRevision = ++MyVPN::state().intentRevision;
  cancelled = true;
  finish();
}

bool VPNConfigurationApplyAttempt::cancelPendingConnect() {
  if (!inFlight) return false;
  cancel();
  return true;
}

Future<bool> VPNConfigurationApplyAttempt::stopOwnedNativeAttempt(std::function<void(int)> onIntent) {
  if (!capturedStop) return toolkit::async::makeReadyFuture(false);
  return capturedStop(DisconnectSource::app, std::move(onIntent));
}

VPNConfigurationApplyAttemptPtr MyVPN::beginOwnedConfigurationApply(NullableTest isCurrent) {
  auto attempt = std::make_shared<VPNConfigurationApplyAttempt>(std::move(isCurrent));
  attempt->_lease();
  return attempt;
}

// An attempt begun signed out goes stale once someone signs in, whatever its native session says.
bool MyVPN::_credentialsCurrent(const AccountRequestScope& scope, bool signedIn) {
  if (signedIn) return scope.isCurrent();
  return !signedInNow() && scope.isCurrentNativeSession();
}

CapturedAttemptStop MyVPN::_captureConfigurationAttemptStop(const VPNConfigurationApplyAttemptPtr& attempt,
                                                           int accountRevision, VpnDriver driver, int intent,
                                                           std::optional<std::string> previousServiceId,
                                                           std::string serviceId, PhysicalStop capturedPhysicalStop) {
  const std::string owner = tokenOwnerNow();
  std::weak_ptr<VPNConfigurationApplyAttempt> weak = attempt;  // the attempt holds this stop
  const std::function<bool()> adapter = [accountRevision, owner, driver] {
    return accountRevisionNow() == accountRevision && tokenOwnerNow() == owner && state().activeProtocol == driver;
  };
  // connectServiceTask's run sets activeServiceId only after a successful start, so while the
  // start is going on it can still name the earlier service, or none.
  const std::function<bool()> service = [serviceId, previousServiceId] {
    return state().activeServiceId == serviceId || state().activeServiceId == previousServiceId;
  };
  // Leaves out the cancelled flag and the intent revision: the stop changes both itself, and this
  // test has to hold while it runs.
  const std::function<bool()> caller = [weak] {
    const auto self = weak.lock();
    return self && self->ownsAccount() && self->_ownsCredentials() && notFalse(self->callerCurrent);
  };
  auto used = std::make_shared<bool>(false);
  return [=](DisconnectSource source, std::function<void(int)> onIntent) -> Future<bool> {
    const auto self = weak.lock();
    // Each refusal answers false without issuing a stop. The captured revision must still be the
    // shared one, so a connect that moves its revision on has to capture a new stop.
    if (!self || *used || !state().nativeStartStop._nativeStops.empty() || serviceId.empty() ||
        intent != state().intentRevision || !self->isCurrent() || !adapter() || !service() || !caller()) {
      return toolkit::async::makeReadyFuture(false);
    }
    *used = true;
    self->cancelled = true;
    self->stopIssued = true;
    state().nativeStartStop._nativeStopUnconfirmed = true;
    const NullableTest owns = [adapter, caller, service]() -> std::optional<bool> {
      return adapter() && caller() && service();
    };
    Future<bool> stop = _beginDisconnect(source, {.beforeNativeStop = owns,
                                                  .capturedHandler = driver,
                                                  .capturedPhysicalStop = capturedPhysicalStop,
                                                  .ownsCompletion = [adapter, caller]() -> std::optional<bool> {
                                                    return adapter() && caller();
                                                  },
                                                  .ownsSession = owns});
    self->intentRevision = state().intentRevision;
    // The stop has already begun, so an exception from the callback must not prevent the release
    // of the leases or lose the future.
    if (onIntent) {
      try {
        onIntent(state().intentRevision);
      } catch (...) {
      }
    }
    self->finish();
    return stop;
  };
}

}  // namespace korvel::app
