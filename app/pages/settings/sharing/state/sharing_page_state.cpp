/*
 * Runs the sharing page's flows as coroutines that hold the page weakly. A flow takes a strong
 * pointer, starts a dialog, a call or a route, drops the pointer, waits, and asks shown() again
 * before it touches the page. The member functions start these flows and mostly keep their futures
 * in lastFlow, where a newer flow replaces an older one. The lists, notes and busy card live in
 * the overview, whose changed callback rebuilds the page.
 */
#include "app/pages/settings/sharing/state/sharing_page_state.h"

#include <any>
#include <utility>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/sharing/speed_limit/share_speed_limit_page.h"
#include "app/pages/settings/sharing/state/share_ending.h"
#include "app/pages/settings/sharing/state/sharing_texts.h"
#include "app/pages/settings/sharing/elements/sharing_dialogs.h"
#include "app/pages/share/accept_share_page.h"
#include "app/pages/share/share_vpn_page.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/client_link/guest_protocol_lock.h"
#include "app/services/links/share_links.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/speed_limit/speed_limit_texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace detail {

namespace {

using Weak = std::weak_ptr<SharingPageState>;
using Page = std::shared_ptr<SharingPageState>;

// Null when the state object is gone, and also when it still exists but is no longer mounted,
// since its context and setState may be used only while mounted.
Page shown(const Weak& weak) {
  Page me = weak.lock();
  return me && me->mounted() ? me : nullptr;
}

const toolkit::l10n::Localizations& textsOf(SharingPageState& page) { return ui::Localizations::of(page.context()); }

// Two dialogs with the revoke between them. The page can close during any of the three waits, so
// the strong pointer is dropped before each one, and fetched again wherever the page is still
// needed afterwards.
Task<> revokeFlow(Weak weak, OutgoingShare share) {
  Page me = shown(weak);
  if (!me) co_return;
  const toolkit::l10n::Localizations& texts = textsOf(*me);
  const std::string id = std::to_string(share.id);
  Future<std::optional<bool>> asking = showAppConfirmDialog(
      me->context(),
      {.title = texts.tr("sharing_revoke_confirm_title"),
       .message = texts.tr("sharing_revoke_confirm_body",
                           {{"who", share.granteeEmailMasked},
                            {"what", sharing_texts::scopeLabel(texts, share.scope, share.service.location)}}),
       .confirmText = texts.tr("sharing_revoke_confirm_yes"),
       .confirmKey = ui::ValueKey<std::string>::make("sharing-revoke-confirm-" + id),
       .danger = true});
  me.reset();
  const std::optional<bool> confirmed = co_await asking;
  me = shown(weak);
  // Only an explicit yes goes on: an empty optional and false both differ from true.
  if (!me || confirmed != true) co_return;
  Future<std::optional<ShareRevokeResult>> revoking = revokeGivenShare(me->overviewPtr(), share);
  me.reset();
  const std::optional<ShareRevokeResult> revoked = co_await revoking;
  me = shown(weak);
  // The second dialog needs a revoke that succeeded, a page that stayed open through the reload,
  // and a result that recommends new keys.
  if (!me || !revoked || !revoked->rekeyRecommended) co_return;
  // Looked up afresh, because the reference taken before the waits may no longer be the page's
  // current texts.
  const toolkit::l10n::Localizations& later = textsOf(*me);
  Future<std::optional<bool>> noting = showAppConfirmDialog(
      me->context(), {.title = later.tr("sharing_rekey_title"),
                      .message = later.tr("sharing_rekey_body"),
                      .confirmText = later.tr("sharing_rekey_ok"),
                      .confirmKey = ui::ValueKey<std::string>::make("sharing-rekey-note"),
                      .showCancel = false});
  me.reset();
  co_await noting;
}

Task<> leaveFlow(Weak weak, IncomingShare share) {
  Page me = shown(weak);
  if (!me) co_return;
  const toolkit::l10n::Localizations& texts = textsOf(*me);
  Future<std::optional<bool>> asking = showAppConfirmDialog(
      me->context(), {.title = texts.tr("sharing_leave_confirm_title"),
                      .message = texts.tr("sharing_leave_confirm_body", {{"owner", share.ownerEmail}}),
                      .confirmText = texts.tr("sharing_leave_confirm_yes"),
                      .confirmKey = ui::ValueKey<std::string>::make("sharing-leave-confirm-" + std::to_string(share.id)),
                      .danger = true});
  me.reset();
  const std::optional<bool> confirmed = co_await asking;
  me = shown(weak);
  if (!me || confirmed != true) co_return;
  Future<bool> leaving = leaveReceivedShare(me->overviewPtr(), share);
  me.reset();
  // The result is not needed, as the note or the error has already been published. Waiting still
  // matters: it keeps lastFlow pending until the reload is over.
  co_await leaving;
}

// Reloads after an opened page closed, while this one is still shown.
Task<> reloadAfter(Weak weak, Future<std::any> closed, std::function<bool(const std::any&)> wanted) {
  const std::any result = co_await closed;
  Page me = shown(weak);
  // An empty predicate means that the reload follows whatever result the closed page gave.
  if (!me || (wanted && !wanted(result))) co_return;
  Future<void> reloading = me->reload();
  me.reset();
  co_await reloading;
}

// Settles which service the limit is for, then opens the limit page. The overview may name the
// service; otherwise a single candidate is taken without asking, several bring up the picker, and
// none ends the flow. With candidates 501 and 502 the picker gets two rows.
Task<> speedLimitFlow(Weak weak, OutgoingShare share) {
  Page me = shown(weak);
  if (!me) co_return;
  std::optional<std::string> serviceId = me->overview().speedLimitServiceOf(share);
  if (!serviceId) {
    const std::vector<std::string> choices = me->overview().speedLimitChoices(share);
    if (choices.size() == 1) {
      serviceId = choices.front();
    } else if (!choices.empty()) {
      const toolkit::l10n::Localizations& texts = textsOf(*me);
      std::vector<SpeedLimitServiceChoice> rows;
      for (const std::string& id : choices) {
        // A row shows a rate only for a real limit. A share without any limit gives no value here
        // and reads as unlimited, just like an explicit unlimited mode.
        const std::optional<SpeedLimit> limit = sharing_texts::outgoingSpeedLimitFor(share, id);
        rows.push_back({.serviceId = id,
                        .title = sharing_texts::outgoingServiceName(id, share, me->overview().ownedServices),
                        .subtitle = limit && limit->mode == SpeedLimitMode::limit
                                        ? speedLimitValueText(texts, limit->downloadKbps, limit->uploadKbps)
                                        : texts.tr("speed_limit_mode_unlimited")});
      }
      Future<std::optional<std::string>> picking = showSpeedLimitServicePicker(me->context(), std::move(rows));
      me.reset();
      serviceId = co_await picking;
      me = shown(weak);
    }
  }
  // Covers three endings: no candidate, a dismissed picker, and a page that closed while the
  // picker was open. Without the picker the pointer was never dropped, so it is still set.
  if (!me || !serviceId) co_return;
  const std::string id = *serviceId;
  // The arguments are built while the page is still held. The re-creation action is either empty
  // or holds this page weakly, so passing it on does not prolong the page's life.
  Future<std::any> closed = MyNavigator::pushToRight(
      me->context(), ShareSpeedLimitPage::kRouteName,
      ShareSpeedLimitPage::create({.share = share,
                                   .serviceId = id,
                                   .serviceName = sharing_texts::outgoingServiceName(id, share, me->overview().ownedServices),
                                   .onRecreate = me->recreateAction(id)}));
  me.reset();
  Task<> reloading = reloadAfter(weak, std::move(closed), {});
  co_await reloading;
}

// Works on copies and never sees the page, so the new position is stored and sent even if the user
// leaves at once. A failure to store does not stop the sending.
Task<> lockFlow(std::string key, std::optional<std::string> serviceId, bool locked) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> storing = prefs->setBool(key, locked);
    co_await storing;
  } catch (...) {
    // The switch keeps its position; the next load reads the stored one.
  }
  // Without a service there is nothing to send the lock for; the position is then kept in the
  // preferences alone.
  if (!serviceId || serviceId->empty()) co_return;
  Task<DataOrFailure<bool>> sending = setGuestProtocolLock({.locked = locked, .serviceId = *serviceId});
  co_await sending;  // Its outcome is not shown; the switch stays where the user put it.
}

Task<> codeFlow(Weak weak) {
  Page me = shown(weak);
  if (!me) co_return;
  Future<std::optional<std::string>> asking = showShareCodeDialog(me->context());
  me.reset();
  const std::optional<std::string> text = co_await asking;
  me = shown(weak);
  // An empty text ends quietly like a cancelled dialog; only text that holds no token gets the
  // error note below.
  if (!me || !text || text->empty()) co_return;
  const std::optional<std::string> token = ShareLinks::tokenFromText(*text);
  if (!token) {
    me->overview().error = textsOf(*me).tr("sharing_code_invalid");
    me->overview().publish();
    co_return;
  }
  Future<std::any> closed =
      MyNavigator::pushToRight(me->context(), SharingPage::kAcceptShareRoute, AcceptSharePage::create({.token = *token}));
  me.reset();
  // Only a result of true reloads. A page closed with false or with no result leaves the lists as
  // they are.
  Task<> reloading = reloadAfter(weak, std::move(closed), [](const std::any& result) {
    return ui::routeResultAs<bool>(result) == std::optional<bool>(true);
  });
  co_await reloading;
}

}  // namespace

// Needs a state object already owned by a shared pointer, so it cannot be used from a constructor.
Page SharingPageState::self() { return std::static_pointer_cast<SharingPageState>(shared_from_this()); }

void SharingPageState::initState() {
  TrialOfferAnalytics::screenView(SharingPage::kScreenName).ignore();
  _overview = SharingOverview::open({.incoming = widget().props.incoming, .service = widget().props.service});
  Weak weak = self();
  // Set before the load starts, so changes reported during the load already reach the page. The
  // capture is weak because the page owns the overview, and a strong one would form a cycle.
  _overview->changed = [weak] {
    if (Page me = shown(weak)) me->setState([] {});
  };
  lastFlow = _overview->load();
}

void SharingPageState::dispose() {
  // Flows still waiting on a call find the overview closed afterwards and drop their result.
  if (_overview) _overview->close();
}

// The returned function can outlive the page, for example inside a page opened from here. It then
// does nothing; otherwise the page is held just for the length of the action.
std::function<void()> SharingPageState::guarded(std::function<void(SharingPageState&)> action) {
  Weak weak = self();
  return [weak, action = std::move(action)] {
    if (Page me = shown(weak)) action(*me);
  };
}

std::function<void(bool)> SharingPageState::lockSwitchAction() {
  Weak weak = self();
  return [weak](bool locked) {
    if (Page me = shown(weak)) me->toggleGuestProtocolLock(locked);
  };
}

void SharingPageState::selectTab(bool incoming) {
  if (_overview->incoming == incoming) return;
  setState([&] { _overview->incoming = incoming; });
}

Future<void> SharingPageState::reload() {
  // Published before the load begins, so the spinner does not wait for the first answer. The
  // endings of a share call load() directly instead, which keeps their success note.
  _overview->loading = true;
  _overview->message.reset();
  _overview->publish();
  lastFlow = _overview->load();
  return lastFlow;
}

// The share is copied into the coroutine, so a reload that replaces the lists cannot invalidate it
// while the flow waits.
void SharingPageState::revoke(const OutgoingShare& share) { lastFlow = revokeFlow(self(), share).future(); }

void SharingPageState::leave(const IncomingShare& share) { lastFlow = leaveFlow(self(), share).future(); }

void SharingPageState::cancelInvite(const PendingShareInvite& invite) { lastFlow = _overview->cancelInvite(invite); }

void SharingPageState::openSpeedLimit(const OutgoingShare& share) { lastFlow = speedLimitFlow(self(), share).future(); }

void SharingPageState::toggleGuestProtocolLock(bool locked) {
  // The switch moves first, and storing and sending follow without moving it back.
  setState([&] { _overview->guestProtocolLock = locked; });
  std::optional<std::string> target;
  // The page's own service comes first, then the first owned one. With neither, the target stays
  // empty and lockFlow() only stores the position.
  if (pageService()) {
    target = pageService()->id();
  } else if (!_overview->ownedServices.empty()) {
    target = _overview->ownedServices.front()->id();
  }
  lastFlow = lockFlow(_overview->guestProtocolLockKey(), std::move(target), locked).future();
}

void SharingPageState::pasteCode() { lastFlow = codeFlow(self()).future(); }

void SharingPageState::openShareSubscription() {
  Future<std::any> closed = MyNavigator::pushToRight(context(), SharingPage::kShareSubscriptionRoute, ShareVpnPage::create({}));
  // No predicate is given, so the lists are reloaded however the page was closed.
  lastFlow = reloadAfter(self(), std::move(closed), {}).future();
}

void SharingPageState::openBuyMore() {
  // Nothing waits for this page: closing it brings no reload, and lastFlow keeps its earlier
  // future.
  MyNavigator::pushToRight(context(), SharingPage::kBuyMoreRoute, ChangeLocationPage::create({})).ignore();
}

std::function<void()> SharingPageState::recreateAction(const std::string& serviceId) {
  ActiveServiceList candidates;
  if (pageService()) candidates.push_back(pageService());
  candidates.insert(candidates.end(), _overview->ownedServices.begin(), _overview->ownedServices.end());
  for (const ActiveServicePtr& service : candidates) {
    // A service that matches but is a guest's or a company's is skipped, and the search goes on. A
    // guest service seat-9 on the page, with no own service of that id, therefore ends in the
    // empty function.
    if (!service || service->id() != serviceId || service->access() == "guest" || service->isCorporate()) continue;
    // The captured pointer keeps the service record alive even after a reload has replaced the
    // list it came from.
    ActiveServicePtr target = service;
    return guarded([target](SharingPageState& page) {
      ServerSettingsPageProps props = ServerSettingsPage::propsFor(target);
      props.startWithRedeploy = true;
      ServerSettingsPage::open(ui::Navigator::of(page.context()), std::move(props)).ignore();
    });
  }
  return {};
}

}  // namespace detail

}  // namespace korvel::app
