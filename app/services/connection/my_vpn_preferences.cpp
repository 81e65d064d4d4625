// The controller's own preference writes: one chain, so that the "active service" write of
// a connect can never land after the removal of a later stop, nor the reverse; failures of
// one write never reach the next.

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// Writes the stored active service, its protocol and the on-demand service to the preferences.
// Writes of the active service pass through _mutatePreferences, where each waits for the one
// before it by way of the shared _preferenceMutationTail and then checks that it is still wanted.
// _rememberActive supplies that check from the intent, account and token owner it was called
// under. The on-demand key is written directly, outside the chain.
Task<bool> mutateTask(std::optional<Future<void>> previous, NullableTest isCurrent,
                      std::function<Future<void>()> action) {
  if (previous) co_await *previous;  // settles, never fails
  if (!answersTrue(isCurrent)) co_return false;
  co_await action();
  // The second check covers the time the action took: false can therefore also mean that the write
  // ran but was overtaken before it finished.
  co_return answersTrue(isCurrent);
}

Task<> rememberActiveWrites(std::optional<std::string> serviceId, std::optional<VPNProtocolType> kind,
                            std::function<bool()> current) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!serviceId) {
      co_await prefs->remove(MyVPN::kActiveServiceIdKey);
      // The first removal suspends, so ownership is checked again. If a newer intent has taken
      // over, the protocol key is left to its own write, which is queued behind this one.
      if (current()) co_await prefs->remove(MyVPN::kActiveProtocolKey);
    } else {
      co_await prefs->setString(MyVPN::kActiveServiceIdKey, *serviceId);
      if (current() && kind) co_await prefs->setString(MyVPN::kActiveProtocolKey, std::string(vpnProtocolTypeName(*kind)));
    }
  } catch (...) {
    // The stored active service is a hint for the next launch; a failed write is not fatal.
  }
}

Task<> writeOnDemandTask(std::optional<std::string> serviceId) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (serviceId && !serviceId->empty()) {
      co_await prefs->setString(MyVPN::kOnDemandServiceIdKey, *serviceId);
    } else if (prefs->containsKey(MyVPN::kOnDemandServiceIdKey)) {
      co_await prefs->remove(MyVPN::kOnDemandServiceIdKey);
    }
  } catch (...) {
  }
}

}  // namespace

Future<bool> MyVPN::_mutatePreferences(NullableTest isCurrent, std::function<Future<void>()> action) {
  // The old tail is read here and replaced two lines below without a suspension in this function,
  // which keeps the calls in one line of succession.
  Future<bool> run = mutateTask(state()._preferenceMutationTail, std::move(isCurrent), std::move(action)).future();
  Future<void> tail = settledOf(run);
  state()._preferenceMutationTail = tail;
  tail.onComplete([tail](const Future<void>&) {
    // Only the newest write may clear the tail. If A settles while B is queued, the tail is
    // already B's and stays, so that a later C still waits for B.
    if (state()._preferenceMutationTail && *state()._preferenceMutationTail == tail) {
      state()._preferenceMutationTail.reset();
    }
  });
  return run;
}

Future<void> MyVPN::_rememberActive(std::optional<std::string> serviceId, std::optional<VPNProtocolType> kind) {
  const int intent = state().intentRevision;
  const int account = accountRevisionNow();
  const std::string owner = tokenOwnerNow();
  // The values are captured at the call and not when the write gets its turn, so a write that
  // waited behind others is judged by the intent that asked for it.
  const std::function<bool()> current = [intent, account, owner] {
    return state().intentRevision == intent && accountRevisionNow() == account && tokenOwnerNow() == owner;
  };
  if (!serviceId) state()._freshConnectServiceId.reset();
  return _mutatePreferences([current]() -> std::optional<bool> { return current(); },
                            [serviceId, kind, current] { return rememberActiveWrites(serviceId, kind, current).future(); })
      .then([](bool) {});
}

Future<void> MyVPN::_writeOnDemandService(std::optional<std::string> serviceId) {
  return writeOnDemandTask(std::move(serviceId)).future();
}

}  // namespace korvel::app
