/*
 * Ends a share in two coroutines that hold the page's overview weakly, so a waiting call does not
 * by itself keep a closed page's state alive. Each marks the card busy, awaits the call and looks
 * the overview up again before writing the outcome into it. The two functions at the end start the
 * coroutines and hand back their futures.
 */
#include "app/pages/settings/sharing/state/share_ending.h"

#include <string>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/sharing/shares.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;
using Overview = std::shared_ptr<SharingOverview>;

void markBusy(SharingOverview& overview, std::int64_t id) {
  overview.busyId = id;
  overview.message.reset();
  overview.error.reset();
  overview.publish();
}

Task<std::optional<ShareRevokeResult>> revokeTask(std::weak_ptr<SharingOverview> weak, OutgoingShare share) {
  // The strong pointer ends with this statement, before the wait below. When the page is already
  // closed, the call is still made, just without a busy card.
  if (Overview me = SharingOverview::whileOpen(weak)) markBusy(*me, share.id);
  Task<DataOrFailure<ShareRevokeResult>> revoking = revokeShare(share.id);
  DataOrFailure<ShareRevokeResult> revoked = co_await revoking;
  Overview me = SharingOverview::whileOpen(weak);
  if (!me) co_return std::nullopt;
  me->busyId.reset();
  if (!revoked.isSuccess()) {
    me->error = revoked.message();
    me->publish();
    co_return std::nullopt;
  }
  // Reached only while the page is open: a revoke that succeeds after it closed sends no event.
  AppActionEvents::send("share_revoked", {{"share_id", share.id},
                                          {"scope", std::string(shareScopeName(share.scope))},
                                          {"service_id", share.service.id}});
  me->message = MyAPI::tr("sharing_revoked_message");
  me->publish();
  Future<void> reloading = me->load();
  // Keeping this pointer would hold the overview for the whole reload.
  me.reset();
  co_await reloading;
  if (!SharingOverview::whileOpen(weak)) co_return std::nullopt;
  // A success without data still gives a filled optional, so the caller can tell it from a
  // failure.
  co_return revoked.data() ? *revoked.data() : ShareRevokeResult{};
}

Task<bool> leaveTask(std::weak_ptr<SharingOverview> weak, IncomingShare share) {
  if (Overview me = SharingOverview::whileOpen(weak)) markBusy(*me, share.id);
  Task<DataOrFailure<>> leaving = leaveShare(share.id);
  DataOrFailure<> left = co_await leaving;
  Overview me = SharingOverview::whileOpen(weak);
  if (!me) co_return false;
  me->busyId.reset();
  if (!left.isSuccess()) {
    me->error = left.message();
    me->publish();
    co_return false;
  }
  AppActionEvents::send("share_left", {{"share_id", share.id}, {"scope", std::string(shareScopeName(share.scope))}});
  me->message = MyAPI::tr("sharing_left_message");
  me->publish();
  Future<void> reloading = me->load();
  me.reset();
  co_await reloading;
  // False can also mean that the page closed during the reload, although the share was left.
  co_return SharingOverview::whileOpen(weak) != nullptr;
}

}  // namespace

Future<std::optional<ShareRevokeResult>> revokeGivenShare(std::shared_ptr<SharingOverview> overview, OutgoingShare share) {
  return revokeTask(overview, std::move(share)).future();
}

Future<bool> leaveReceivedShare(std::shared_ptr<SharingOverview> overview, IncomingShare share) {
  return leaveTask(overview, std::move(share)).future();
}

}  // namespace korvel::app
