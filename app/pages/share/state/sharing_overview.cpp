/*
 * Fills the sharing page's state from the backend and the local preferences through coroutines
 * that take a weak pointer and lock it again after each wait. A load stores its lists first,
 * because the lock's key may come from the owned services and the probe reads both the outgoing
 * shares and the owned services. Cancelling an invitation ends in such a load, so the lists are
 * fetched again rather than edited in place. Strong pointers are released before most long waits,
 * so a closed page's state can go away.
 */
#include "app/pages/share/state/sharing_overview.h"

#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/shares.h"
#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;
using Self = std::shared_ptr<SharingOverview>;

Task<> loadTask(std::weak_ptr<SharingOverview> weak) {
  Task<DataOrFailure<OutgoingShares>> outgoingCall = getOutgoingShares();
  DataOrFailure<OutgoingShares> outgoing = co_await outgoingCall;
  Task<DataOrFailure<std::vector<IncomingShare>>> incomingCall = getIncomingShares();
  DataOrFailure<std::vector<IncomingShare>> incoming = co_await incomingCall;
  Task<DataOrFailure<ActiveServiceList>> servicesCall = getActiveServices({.includeFree = true});
  DataOrFailure<ActiveServiceList> services = co_await servicesCall;
  Self me = SharingOverview::whileOpen(weak);
  if (!me) co_return;
  me->loading = false;
  if (services.isSuccess() && services.data()) {
    me->shareLoadServices.clear();
    me->ownedServices.clear();
    for (const ActiveServicePtr& service : *services.data()) {
      // Null entries are dropped here, which lets guestProtocolLockKey() and speedLimitChoices()
      // dereference the owned services without a check.
      if (!service || service->isGuest()) continue;
      me->ownedServices.push_back(service);
      if (service->shareLoad()) me->shareLoadServices.push_back(service);
    }
  }
  if (outgoing.isSuccess() && outgoing.data()) me->outgoing = *outgoing.data();
  if (incoming.isSuccess() && incoming.data()) {
    me->incomingShares = *incoming.data();
    IncomingSpeedLimits::take(me->incomingShares);
  }
  // Clears the note of an earlier attempt, so a reload that succeeds does not keep showing it.
  me->error.reset();
  if (!outgoing.isSuccess()) {
    me->error = outgoing.message();
  } else if (!incoming.isSuccess()) {
    me->error = incoming.message();
  }
  me->publish();
  me.reset();
  if (Self lock = SharingOverview::whileOpen(weak)) {
    // The key is worked out during this call, from the owned services stored above; the pointer is
    // then released before the wait.
    Future<void> locked = lock->loadGuestProtocolLock();
    lock.reset();
    co_await locked;
  }
  if (Self probe = SharingOverview::whileOpen(weak)) {
    Future<void> probed = probe->probeSpeedLimit();
    probe.reset();
    co_await probed;
  }
}

Task<> probeTask(std::weak_ptr<SharingOverview> weak) {
  Self me = SharingOverview::whileOpen(weak);
  if (!me) co_return;
  // Points into the overview's own list, so it is valid just while `me` is held and the list is
  // not replaced.
  const OutgoingShare* limited = nullptr;
  for (const OutgoingShare& share : me->outgoing.shares) {
    if (share.speedLimit) {
      limited = &share;
      break;
    }
  }
  if (limited == nullptr) {
    // Publishes when the flag really changes, which spares a redraw on loads without limited
    // shares.
    if (me->speedLimitAvailable) {
      me->speedLimitAvailable = false;
      me->publish();
    }
    co_return;
  }
  // For an account share without a limits map, on a page without a service, owned services "42"
  // and "7" lead to a question about "42". With no choice at all the question goes out without a
  // service id.
  std::optional<std::string> serviceId = me->speedLimitServiceOf(*limited);
  if (!serviceId) {
    const std::vector<std::string> choices = me->speedLimitChoices(*limited);
    if (!choices.empty()) serviceId = choices.front();
  }
  // Copied before `me` is released, because `limited` may dangle once the wait begins.
  const std::int64_t shareId = limited->id;
  me.reset();
  Task<DataOrFailure<ShareSpeedLimit>> asking = getShareSpeedLimit({.shareId = shareId, .serviceId = serviceId});
  DataOrFailure<ShareSpeedLimit> answer = co_await asking;
  me = SharingOverview::whileOpen(weak);
  if (!me) co_return;
  // A failed or empty answer counts as not available.
  me->speedLimitAvailable = answer.isSuccess() && answer.data() && answer.data()->available;
  me->publish();
}

// The key is taken by value so that it lives in the coroutine's frame across the wait.
Task<> lockTask(std::weak_ptr<SharingOverview> weak, std::string key) {
  bool locked = false;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    locked = prefs->getBool(key).value_or(false);
  } catch (...) {
    // An unreadable preference is an unlocked protocol choice.
  }
  Self me = SharingOverview::whileOpen(weak);
  if (!me) co_return;
  me->guestProtocolLock = locked;
  me->publish();
}

Task<> cancelTask(std::weak_ptr<SharingOverview> weak, PendingShareInvite invite) {
  if (Self me = SharingOverview::whileOpen(weak)) {
    // Shares and invitations use one busy field: cancelling invitation 7 stores -7, so the card of
    // share 7 is not marked.
    me->busyId = -invite.id;
    me->message.reset();
    me->error.reset();
    me->publish();
  }
  // Runs even if the page has closed by now; closing just drops the result.
  Task<DataOrFailure<>> revoking = revokeShareInvite(invite.id);
  DataOrFailure<> revoked = co_await revoking;
  Self me = SharingOverview::whileOpen(weak);
  if (!me) co_return;
  me->busyId.reset();
  if (!revoked.isSuccess()) {
    me->error = revoked.message();
    me->publish();
    co_return;
  }
  AppActionEvents::send("share_invite_cancelled", {{"invite_id", invite.id},
                                                   {"scope", std::string(shareScopeName(invite.scope))},
                                                   {"service_id", invite.service.id}});
  // This note outlasts the reload below, since loadTask() clears `error` but not `message`.
  me->message = MyAPI::tr("sharing_invite_cancelled");
  me->publish();
  Future<void> reloading = me->load();
  me.reset();
  co_await reloading;
}

}  // namespace

std::shared_ptr<SharingOverview> SharingOverview::open(SharingOverviewOptions options) {
  return std::shared_ptr<SharingOverview>(new SharingOverview(std::move(options)));
}

void SharingOverview::publish() {
  if (_open && changed) changed();
}

Future<void> SharingOverview::load() { return loadTask(weak_from_this()).future(); }

Future<void> SharingOverview::probeSpeedLimit() { return probeTask(weak_from_this()).future(); }

// On the page of service "42" an account share gives "42" and a share of service "7" gives "7".
// Without a page service an account share gives none, and the caller has to choose from
// speedLimitChoices().
std::optional<std::string> SharingOverview::speedLimitServiceOf(const OutgoingShare& share) const {
  if (_service) {
    if (share.scope == ShareScope::account) return _service->id();
    if (share.service.id == _service->id()) return _service->id();
  }
  if (share.scope == ShareScope::service && !share.service.id.empty()) return share.service.id;
  return std::nullopt;
}

std::vector<std::string> SharingOverview::speedLimitChoices(const OutgoingShare& share) const {
  std::vector<std::string> ids;
  if (share.speedLimits) {
    for (const auto& [serviceId, limit] : *share.speedLimits) ids.push_back(serviceId);
    return ids;
  }
  for (const ActiveServicePtr& service : ownedServices) ids.push_back(service->id());
  return ids;
}

// Service "42" gives "guest_protocol_lock_42". Without a page service the result can change from
// the "account" key to a service's key once the owned services are loaded, so it should be asked
// for after them.
std::string SharingOverview::guestProtocolLockKey() const {
  if (_service) return kLockKeyPrefix + _service->id();
  if (!ownedServices.empty()) return kLockKeyPrefix + ownedServices.front()->id();
  // The prefix is made a std::string first because two character pointers cannot be added.
  return std::string(kLockKeyPrefix) + "account";
}

Future<void> SharingOverview::loadGuestProtocolLock() { return lockTask(weak_from_this(), guestProtocolLockKey()).future(); }

Future<void> SharingOverview::cancelInvite(PendingShareInvite invite) {
  return cancelTask(weak_from_this(), std::move(invite)).future();
}

}  // namespace korvel::app
