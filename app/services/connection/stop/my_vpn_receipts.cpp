// Physical stop receipts and unconfirmed shutdowns. A Draxo start that reports its physical
// start files a receipt: the function that stops exactly that operation. A shutdown issued
// but never confirmed fences every later native start until every engine is seen
// disconnected or the shutdown is confirmed; records of an account that is gone are neither
// used nor cleared.

#include <algorithm>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// Succeeds only when the stop is proved, and leaves the fence flag and unconfirmed record alone,
// so it can serve an operation whose session has ended. The parameters are taken by value because
// they must survive each suspension.
Task<bool> stopExpiredTask(VpnDriver driver, PhysicalStop physicalStop) {
  try {
    if (!physicalStop) {
      const bool down = co_await driver->disconnect();
      if (!down) co_return false;
      // Without a receipt, a true answer from disconnect is not enough: the engine must also
      // report disconnected. A receipt's own stop function is taken at its word.
      co_return co_await boundedStatus(driver, false) == ConnectionStatus::disconnected;
    }
    const bool down = co_await (*physicalStop)({});
    if (down) MyVPN::_forgetPhysicalStop(physicalStop);
    co_return down;
  } catch (...) {
  }
  // Reached only after an exception, which counts as a stop that was not confirmed.
  co_return false;
}

Task<bool> confirmQueuedTask(VpnDriver driver, AccountRequestScope scope, PhysicalStop physicalStop) {
  // An ended session still gets its engine stopped, but raises no fence and publishes no witness.
  if (!scope.isCurrentNativeSession()) co_return co_await stopExpiredTask(driver, physicalStop);
  if (MyVPN::state().nativeStartStop._queuedCleanupWitness) co_return false;  // one confirmation at a time
  auto witness = std::make_shared<detail::QueuedNativeCleanupWitness>(detail::QueuedNativeCleanupWitness{driver, scope});
  // Published before the first wait, so that a _confirmedNativeStop call running during the
  // suspension can find and mark it.
  MyVPN::state().nativeStartStop._queuedCleanupWitness = witness;
  MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
  bool confirmed = false;
  try {
    if (!physicalStop) {
      const bool down = co_await driver->disconnect();
      // The account may have changed during the wait, so the session is checked again after each
      // one before shared state is touched.
      if (scope.isCurrentNativeSession()) {
        const ConnectionStatus after = down ? co_await boundedStatus(driver, false) : ConnectionStatus::unknown;
        if (scope.isCurrentNativeSession() && down && after == ConnectionStatus::disconnected) {
          MyVPN::_confirmedNativeStop(driver, scope);
          confirmed = true;
        }
      }
    } else {
      // Stays in place if the stop fails or throws, which keeps this driver among those
      // everyEngineDisconnectedTask asks; success removes it through _forgetPhysicalStop.
      MyVPN::state().nativeStartStop._capturedPhysicalStop = CapturedPhysicalStop{driver, physicalStop};
      const bool down = co_await (*physicalStop)({});
      if (scope.isCurrentNativeSession() && down) {
        MyVPN::_forgetPhysicalStop(physicalStop);
        MyVPN::_confirmedNativeStop(driver, scope);
        confirmed = true;
      }
    }
  } catch (...) {
    confirmed = false;
  }
  if (!confirmed && scope.isCurrentNativeSession()) {
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    // A confirmation from elsewhere may have cleared the record and flag while this stop was still
    // running. As this stop then failed, both are put back.
    if (witness->confirmedElsewhere) MyVPN::state().nativeStartStop._unconfirmedStop = UnconfirmedStop{scope, driver};
  }
  // Compared by identity, so a witness published by another call is left in place.
  if (MyVPN::state().nativeStartStop._queuedCleanupWitness == witness) {
    MyVPN::state().nativeStartStop._queuedCleanupWitness.reset();
  }
  co_return confirmed;
}

// Candidates are copied into a local list before the first wait, so later state changes cannot
// disturb the loop. An empty isCurrent counts as no longer current and gives false.
Task<bool> everyEngineDisconnectedTask(std::function<bool()> isCurrent) {
  std::vector<VpnDriver> drivers;
  const auto add = [&drivers](VpnDriver driver) {
    // Drops null drivers, such as an unset active protocol, and repeats, so no engine is asked
    // twice.
    if (driver && std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.push_back(std::move(driver));
  };
  if (const auto& unconfirmed = MyVPN::state().nativeStartStop._unconfirmedStop;
      unconfirmed && unconfirmed->scope.isCurrentNativeSession()) {
    add(unconfirmed->handler);
  }
  if (const auto& captured = MyVPN::state().nativeStartStop._capturedPhysicalStop) add(captured->handler);
  add(MyVPN::state().activeProtocol);
  for (VPNProtocolType kind : MyVPN::candidateKinds()) {
    if (VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(kind)) add(VPNProtocolFactory::createByType(kind));
  }
  // Every engine is asked even after a silent one, so that a fence that fails only on
  // silent engines is told apart from one that meets a live tunnel.
  std::vector<VpnDriver> silent;
  // With A silent and B disconnected, the result is false and A is recorded as silent. With A
  // silent and B connected, the result is false and the silent list is emptied.
  for (const VpnDriver& driver : drivers) {
    if (!isCurrent || !isCurrent()) co_return false;
    const ConnectionStatus answer = co_await boundedStatus(driver, false);
    if (answer == ConnectionStatus::unknown) {
      silent.push_back(driver);
      continue;
    }
    if (answer != ConnectionStatus::disconnected) {
      MyVPN::state().nativeStartStop._silentFenceEngines.clear();
      co_return false;
    }
  }
  if (!silent.empty()) {
    MyVPN::state().nativeStartStop._silentFenceEngines = std::move(silent);
    co_return false;
  }
  MyVPN::state().nativeStartStop._silentFenceEngines.clear();
  // Checked once more because the session may have changed during the last status wait.
  co_return isCurrent && isCurrent();
}

}  // namespace

// A receipt counts only for the same driver, intent and account: one filed under intent 5 gives
// null for intent 6. Given null, the stop tasks above fall back to the driver's disconnect.
PhysicalStop MyVPN::_physicalStopFor(const VpnDriver& driver, int intent, const AccountRequestScope& scope) {
  const std::map<VpnDriver, PhysicalReceipt>& receipts = state().nativeStartStop._physicalReceipts;
  const auto it = receipts.find(driver);
  if (it == receipts.end()) return nullptr;
  const PhysicalReceipt& receipt = it->second;
  if (receipt.intent != intent || !sameNativeAccount(receipt.account, scope)) return nullptr;
  return receipt.stop;
}

// Pass a copy of the stop, not a reference into the receipts map, since the matching entry is
// erased while the argument is still in use.
void MyVPN::_forgetPhysicalStop(const PhysicalStop& stop) {
  ConnectionState::NativeStartStop& native = state().nativeStartStop;
  std::erase_if(native._physicalReceipts, [&](const auto& entry) { return entry.second.stop == stop; });
  if (native._capturedPhysicalStop && native._capturedPhysicalStop->stop == stop) native._capturedPhysicalStop.reset();
}

void MyVPN::_confirmedNativeStop(const VpnDriver& driver, const AccountRequestScope& scope) {
  if (!scope.isCurrentNativeSession()) return;
  ConnectionState::NativeStartStop& native = state().nativeStartStop;
  const std::shared_ptr<detail::QueuedNativeCleanupWitness>& witness = native._queuedCleanupWitness;
  if (witness && witness->handler == driver && witness->scope.isCurrentNativeSession() &&
      witness->scope.owner() == scope.owner()) {
    // Marked even if the check below returns early, so the waiting task learns of this
    // confirmation either way.
    witness->confirmedElsewhere = true;
  }
  const std::optional<UnconfirmedStop>& unconfirmed = native._unconfirmedStop;
  if (unconfirmed && unconfirmed->scope.isCurrentNativeSession()) {
    // A current record for driver A is not lifted by a confirmation for B, or by one from another
    // owner; the fence then stays whole.
    if (unconfirmed->handler != driver || unconfirmed->scope.owner() != scope.owner()) return;
  }
  native._unconfirmedStop.reset();
  native._nativeStopUnconfirmed = false;
  native._silentFenceEngines.clear();
}

Future<bool> MyVPN::_confirmQueuedNativeStop(VpnDriver driver, AccountRequestScope scope, PhysicalStop physicalStop) {
  return confirmQueuedTask(std::move(driver), std::move(scope), std::move(physicalStop)).future();
}

Future<bool> MyVPN::_stopExpiredNativeAttempt(VpnDriver driver, PhysicalStop physicalStop) {
  return stopExpiredTask(std::move(driver), std::move(physicalStop)).future();
}

Future<bool> MyVPN::_everyEngineDisconnected(std::function<bool()> isCurrent) {
  return everyEngineDisconnectedTask(std::move(isCurrent)).future();
}

// Matches the whole text, so a detail with anything added before or after a known code gives
// false.
bool MyVPN::isPreviousStopPending(const std::optional<std::string>& detail) {
  if (!detail) return false;
  return *detail == kPreferenceMutationNotDrained || *detail == kShutdownNeedsOwnedStop ||
         *detail == kShutdownNotConfirmed;
}

}  // namespace korvel::app
