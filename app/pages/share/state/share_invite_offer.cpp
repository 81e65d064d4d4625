/*
 * Makes an invitation and counts existing shares in two independent coroutines that hold just a
 * weak pointer to the offer while they wait. Both lock the pointer again after their calls and
 * drop the result if the page has closed. Shared state is written between waits and shown through
 * publish(), so a step that changes a field must publish afterwards. The scope has to be set
 * before either coroutine starts, since both work from it.
 */
#include "app/pages/share/state/share_invite_offer.h"

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/shares.h"
#include "app/services/site/korvel_outbound_links.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;
using Self = std::shared_ptr<ShareInviteOffer>;

Self stillOpen(const std::weak_ptr<ShareInviteOffer>& weak) {
  Self me = weak.lock();
  return me && me->isOpen() ? me : nullptr;
}

Task<> createTask(std::weak_ptr<ShareInviteOffer> weak) {
  Self me = stillOpen(weak);
  if (!me || !me->sharesFurther()) co_return;
  me->creating = true;
  me->error.reset();
  me->notice.reset();
  // Two quick requests get 1 and 2; when the first answer arrives, 2 differs from its 1 and it
  // leaves without touching `creating`, which the second still needs.
  const std::int64_t generation = ++me->createGeneration;
  const AccountRequestScope account = captureAccountRequestScope(MyApiAccountClient::instance());
  const ShareScope scope = me->scope;
  std::optional<std::string> serviceId;
  if (scope == ShareScope::service && me->service()) serviceId = me->service()->id();
  me->publish();
  // Holding the strong pointer across the waits below would keep the offer alive after its page
  // let go of it.
  me.reset();

  Task<DataOrFailure<ShareInviteCreated>> creating = createShareInvite({.scope = scope, .serviceId = serviceId});
  DataOrFailure<ShareInviteCreated> created = co_await creating;
  std::optional<std::string> link;
  if (created.isSuccess() && created.data()) {
    Future<std::string> resolving = KorvelOutboundLinks::resolveText(created.data()->url);
    link = co_await resolving;
  }
  me = stillOpen(weak);
  // A newer request owns the page's state now.
  if (!me || me->createGeneration != generation) co_return;
  if (!account.isCurrent()) {
    me->creating = false;
    me->invite.reset();
    me->link.reset();
    me->publish();
    co_return;
  }
  if (me->scope != scope) co_return;
  if (created.isSuccess() && created.data()) {
    // The new id is passed explicitly because `invite` still holds the previous invitation here,
    // and inviteEvent() would fall back to that one.
    me->inviteEvent("share_invite_create_submitted", "link", created.data()->inviteId);
    me->invite = *created.data();
    me->link = std::move(link);
  } else {
    me->error = created.message();
  }
  me->creating = false;
  me->publish();
}

Task<> usageTask(std::weak_ptr<ShareInviteOffer> weak) {
  if (Self me = stillOpen(weak); !me || !me->sharesFurther()) co_return;
  Task<DataOrFailure<OutgoingShares>> listing = getOutgoingShares();
  DataOrFailure<OutgoingShares> listed = co_await listing;
  Self me = stillOpen(weak);
  // A failed listing leaves the earlier count and `usageLoaded` as they were.
  if (!me || !listed.isSuccess() || !listed.data()) co_return;
  // With service "42" in scope, one account share, one share of "42" and one of "7" count as 2; in
  // account scope the same list counts as 1.
  std::int64_t count = 0;
  for (const OutgoingShare& share : listed.data()->shares) {
    if (share.scope == ShareScope::account) {
      ++count;
    } else if (me->scope == ShareScope::service && me->service() && share.service.id == me->service()->id()) {
      ++count;
    }
  }
  me->usedCount = count;
  me->usageLoaded = true;
  me->publish();
}

}  // namespace

std::shared_ptr<ShareInviteOffer> ShareInviteOffer::open(ShareInviteOfferOptions options) {
  Self offer(new ShareInviteOffer(std::move(options)));
  offer->scope = offer->_service ? ShareScope::service : ShareScope::account;
  if (!offer->sharesFurther()) {
    // `creating` starts out true and no request will run to clear it.
    offer->creating = false;
    return offer;
  }
  // `changed` is still unset at this point, so a publish() made before the caller installs it does
  // nothing.
  offer->createInvite().ignore();
  offer->loadUsage().ignore();
  return offer;
}

void ShareInviteOffer::publish() {
  if (_open && changed) changed();
}

Future<void> ShareInviteOffer::createInvite() { return createTask(weak_from_this()).future(); }

Future<void> ShareInviteOffer::loadUsage() { return usageTask(weak_from_this()).future(); }

void ShareInviteOffer::inviteEvent(const std::string& name, const std::string& via, std::optional<std::int64_t> inviteId) const {
  json::Json properties{{"scope", std::string(shareScopeName(scope))}};
  properties["service_id"] = scope == ShareScope::service && _service ? json::Json(_service->id()) : json::Json(nullptr);
  if (!inviteId && invite) inviteId = invite->inviteId;
  properties["invite_id"] = inviteId ? json::Json(*inviteId) : json::Json(nullptr);
  properties["via"] = via;
  AppActionEvents::send(name, properties);
}

}  // namespace korvel::app
