// The controller's ownership of a running Draxo tunnel towards the Draxo client: the owned
// stop (the only way the client stops the tunnel, refused once the controller moved on),
// the owned restart (the client's policy recovery restarts the tunnel as a new intent of the
// controller), the hand-back of a running tunnel to the client's renewal, and the small
// Draxo decisions of the home screen and the settings page.

#include <memory>

#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::StateError;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

constexpr const char* kRenewalNoLongerOwns = "DRAXO renewal no longer owns the active session";
constexpr const char* kResumeSuperseded = "DRAXO resume superseded";
constexpr const char* kRestartNotConfirmed = "DRAXO owned restart was not confirmed";

// What every call of one owned restart shares.
struct OwnedRestart {
  AccountRequestScope scope;
  std::function<void(int, int)> advance;
  bool signedIn = false;
  std::function<bool()> isCurrent;
  VpnDriver driver;
  std::function<int()> revision;
  std::string serviceId;
  VPNConfigurationApplyAttemptPtr apply;
  std::function<void()> onFinished;
  std::function<void(PhysicalStop)> onPhysicalIssued;

  // The restart still owns the tunnel's session.
  bool ownsSession() const {
    return MyVPN::_credentialsCurrent(scope, signedIn) && isCurrent && isCurrent() &&
           revision() == MyVPN::state().intentRevision && MyVPN::state().activeServiceId == serviceId &&
           MyVPN::state().activeProtocol == driver;
  }
};

// One call of an owned restart.
struct RestartRun {
  std::shared_ptr<OwnedRestart> owner;
  DraxoPolicyRecoveryRestartAdmissionPtr admission;
  std::function<Future<bool>()> start;
  bool started = false;
  bool issued = false;
  PhysicalStop physical;

  // Before the revision is taken the admission's reading must still allow a repair; after
  // it, the restarted tunnel's fresh capture must still be current.
  bool current() const {
    if (!owner->ownsSession()) return false;
    if (!started) return admission->observation() && admission->observation()->allowsAutomaticRepair();
    return admission->freshCapture() && admission->freshCapture()->isCurrent();
  }
  // The running reconnect that follows this restart, when one registered for its capture.
  MyVPN::PolicyIntentContinuation* continuation() const {
    if (!admission->observation()) return nullptr;
    const auto it =
        MyVPN::state().companyPolicy._policyIntentContinuations.find(admission->observation()->originalCapture());
    return it == MyVPN::state().companyPolicy._policyIntentContinuations.end() ? nullptr : &it->second;
  }
  // A restart that took a revision always reports its end.
  void finish() const {
    if (!started) return;
    if (MyVPN::PolicyIntentContinuation* entry = continuation(); entry && entry->complete) entry->complete();
    if (owner->onFinished) owner->onFinished();
  }
};

OwnedDraxoRestart makeRestart(std::shared_ptr<OwnedRestart> owner);

Task<ConnectResult> restartStartStep(std::shared_ptr<RestartRun> run) {
  if (!run->current()) co_return ConnectResult{ConnectResultReason::superseded, std::nullopt};
  const std::shared_ptr<OwnedRestart>& owner = run->owner;
  const int n = owner->revision();
  const int next = n + 1;
  std::weak_ptr<RestartRun> weak = run;
  const OwnedDraxoStop stop = MyVPN::_ownedDraxoStop(
      owner->serviceId, owner->driver, next, owner->scope.expectedAccountRevision(), owner->scope,
      [weak]() -> PhysicalStop {
        const auto self = weak.lock();
        return self ? self->physical : nullptr;
      },
      owner->signedIn);
  const auto markIssued = [weak] {
    const auto self = weak.lock();
    if (self) self->issued = true;
    return true;
  };
  const auto receivePhysical = [weak](PhysicalStop p) {
    const auto self = weak.lock();
    if (!self) return;
    self->physical = p;
    self->issued = true;
    MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(self->owner->driver,
                                              PhysicalReceipt{self->owner->scope, self->owner->revision(), p});
    if (MyVPN::PolicyIntentContinuation* entry = self->continuation(); entry && entry->issued) entry->issued(p);
    if (self->owner->onPhysicalIssued) self->owner->onPhysicalIssued(p);
  };
  const bool admitted = run->admission->admitOwnerContinuation(
      stop, [owner] { return owner->ownsSession(); }, markIssued, receivePhysical, makeRestart(owner));
  if (!admitted) co_return ConnectResult{ConnectResultReason::superseded, std::nullopt};

  if (MyVPN::PolicyIntentContinuation* entry = run->continuation(); entry && entry->adopt) entry->adopt(n, next);
  MyVPN::state().intentRevision = next;
  run->started = true;
  owner->advance(n, next);  // the caller follows in the same turn, or raises its own error
  MyVPN::trace("draxo owned restart: " + owner->serviceId + " now runs as intent " + std::to_string(next));

  if (!run->current()) co_return ConnectResult{ConnectResultReason::superseded, std::nullopt};
  const Future<bool> started = run->start();
  const bool confirmed = co_await started;
  if (confirmed) co_return ConnectResult{ConnectResultReason::success, std::nullopt};
  co_return ConnectResult{ConnectResultReason::unknown, kRestartNotConfirmed};
}

Task<bool> restartTask(std::shared_ptr<OwnedRestart> owner, DraxoPolicyRecoveryRestartAdmissionPtr admission,
                       std::function<Future<bool>()> start) {
  if (!admission || !start || !owner->ownsSession()) co_return false;
  if (!admission->observation() || !admission->observation()->allowsAutomaticRepair()) co_return false;

  std::function<void()> release;
  if (owner->apply) {
    release = owner->apply->_lease();
  } else {
    ++MyVPN::state().activeApplyLeases;
    release = [released = std::make_shared<bool>(false)] {
      if (*released) return;
      *released = true;
      --MyVPN::state().activeApplyLeases;
    };
  }

  auto run = std::make_shared<RestartRun>();
  run->owner = owner;
  run->admission = std::move(admission);
  run->start = std::move(start);

  ConnectResult result;
  std::exception_ptr failure;
  try {
    const Future<ConnectResult> gate = MyVPN::_runNativeStart(
        owner->driver, [run] { return run->current(); }, [run] { return run->issued; },
        [run] { return restartStartStep(run).future(); }, [run] { return run->physical; });
    result = co_await gate;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure && (!result.succeeded() || !run->current())) {
    run->finish();
    release();
    co_return false;
  }
  if (!failure) {
    try {
      if (const auto& target = MyVPN::state().companyPolicy._corporatePolicyTarget;
          target && target->service && target->accountRevision == owner->scope.expectedAccountRevision() &&
          target->service->id() == owner->serviceId) {
        MyVPN::_watchCorporatePolicy(target->service, target->accountRevision, target->policyVersion,
                                     owner->revision(), owner->driver)
            .ignore();
      }
      MyVPN::connectionRevision().raise();
      run->finish();
      release();
      co_return true;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  run->finish();
  release();
  std::rethrow_exception(failure);
}

OwnedDraxoRestart makeRestart(std::shared_ptr<OwnedRestart> owner) {
  return [owner](DraxoPolicyRecoveryRestartAdmissionPtr admission, std::function<Future<bool>()> start) {
    return restartTask(owner, std::move(admission), std::move(start)).future();
  };
}

Task<bool> resumeTask() {
  const AccountRequestScope scope = captureScope();
  const bool signedIn = signedInNow();
  if (!MyVPN::state().activeServiceId || MyVPN::state().splitTunnelActive) co_return false;
  const std::string id = *MyVPN::state().activeServiceId;
  const VpnDriver driver = MyVPN::state().activeProtocol;
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(driver);
  if (!draxo) co_return false;

  auto r = std::make_shared<int>(MyVPN::state().intentRevision);
  const int a = accountRevisionNow();
  const PhysicalStop physical = MyVPN::_physicalStopFor(driver, *r, scope);
  const OwnedDraxoStop stop =
      MyVPN::_ownedDraxoStop(id, driver, *r, a, scope, [physical] { return physical; }, signedIn);
  const std::function<bool()> isCurrent = [r, a, scope, signedIn, id, driver] {
    return *r == MyVPN::state().intentRevision && accountRevisionNow() == a &&
           MyVPN::_credentialsCurrent(scope, signedIn) && MyVPN::state().activeServiceId == id &&
           MyVPN::state().activeProtocol == driver;
  };
  const std::function<void(int, int)> advance = [r](int from, int to) {
    if (from != *r || to != *r + 1) throw StateError(kResumeSuperseded);
    *r = to;
  };
  const OwnedDraxoRestart restart =
      MyVPN::_ownedDraxoRestart(scope, advance, signedIn, isCurrent, driver, [r] { return *r; }, id);
  draxo->ownedRestart = restart;
  try {
    const Future<bool> resumed = DraxoVPNProtocol::resumeRenewal(id, stop, isCurrent, restart);
    co_return co_await resumed;
  } catch (...) {
  }
  co_return false;
}

Task<bool> prepareRecoveryTask(std::string serviceId, std::function<bool()> isCurrent) {
  const Future<bool> enrolled = DraxoVPNProtocol::preEnrollReplacing(serviceId);
  if (co_await enrolled) co_return true;
  const Future<void> dropped = DraxoProfileCache::invalidate(serviceId, std::move(isCurrent), /*keepOffline=*/true);
  co_await dropped;
  co_return false;
}

Task<MyVPN::DraxoSettingApply> applySettingTask(MyVPN::DraxoStartSettingOptions options) {
  using Apply = MyVPN::DraxoSettingApply;
  const bool active = options.draxoActive ? *options.draxoActive : isDraxo(MyVPN::state().activeProtocol);
  if (!active) co_return Apply::noTunnel;
  const Future<ConnectionStatus> read =
      options.readStatus ? options.readStatus() : MyVPN::status({.preserveUnknown = true});
  const ConnectionStatus status = co_await read;
  if (status == ConnectionStatus::disconnected || status == ConnectionStatus::disconnecting) co_return Apply::noTunnel;
  if (status != ConnectionStatus::connected || MyVPN::state().splitTunnelActive || !MyVPN::state().activeServiceId) {
    co_return Apply::nextConnect;
  }
  const std::string serviceId = *MyVPN::state().activeServiceId;
  // A start setting reaches the core only when the tunnel starts again: the in-place apply a
  // reconnect tries first for a connected Draxo tunnel carries server changes, not start
  // options, so the default reconnect restarts the tunnel.
  const Future<bool> reconnected = options.reconnect ? options.reconnect(serviceId)
                                                     : MyVPN::reconnectIfActive(serviceId, {.forceReconnect = true});
  co_return co_await reconnected ? Apply::reconnected : Apply::nextConnect;
}

}  // namespace

OwnedDraxoStop MyVPN::_ownedDraxoStop(std::string serviceId, VpnDriver driver, int intent, int accountRevision,
                                      std::optional<AccountRequestScope> scope,
                                      std::function<PhysicalStop()> readPhysicalStop, bool signedIn) {
  return [serviceId, driver, intent, accountRevision, scope, readPhysicalStop,
          signedIn](std::function<bool()> test) -> OwnedTunnelStop {
    if (state().intentRevision != intent || accountRevisionNow() != accountRevision ||
        state().activeServiceId != serviceId || state().activeProtocol != driver) {
      throw StateError(kRenewalNoLongerOwns);
    }
    if (scope && !_credentialsCurrent(*scope, signedIn)) throw StateError(kRenewalNoLongerOwns);
    const NullableTest beforeNativeStop = [test, scope, signedIn]() -> std::optional<bool> {
      return test && test() && (!scope || _credentialsCurrent(*scope, signedIn));
    };
    return captureConditionalStop(driver, beforeNativeStop, serviceId, readPhysicalStop ? readPhysicalStop() : nullptr);
  };
}

OwnedDraxoRestart MyVPN::_ownedDraxoRestart(AccountRequestScope scope, std::function<void(int, int)> advance,
                                            bool signedIn, std::function<bool()> isCurrent, VpnDriver driver,
                                            std::function<int()> revision, std::string serviceId,
                                            VPNConfigurationApplyAttemptPtr configurationApply,
                                            std::function<void()> onFinished,
                                            std::function<void(PhysicalStop)> onPhysicalIssued) {
  auto owner = std::make_shared<OwnedRestart>(OwnedRestart{std::move(scope), std::move(advance), signedIn,
                                                           std::move(isCurrent), std::move(driver),
                                                           std::move(revision), std::move(serviceId),
                                                           std::move(configurationApply), std::move(onFinished),
                                                           std::move(onPhysicalIssued)});
  return makeRestart(std::move(owner));
}

Future<bool> MyVPN::resumeDraxoRenewal() { return resumeTask().future(); }

Future<bool> MyVPN::prepareDraxoRecovery(std::string serviceId, std::function<bool()> isCurrent) {
  return prepareRecoveryTask(std::move(serviceId), std::move(isCurrent)).future();
}

Future<MyVPN::DraxoSettingApply> MyVPN::applyDraxoStartSetting(DraxoStartSettingOptions options) {
  return applySettingTask(std::move(options)).future();
}

}  // namespace korvel::app
