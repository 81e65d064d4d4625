/*
 * Takes an invite offer from the due check to the recorded outcome in two coroutines that a caller
 * may start apart. _prepare passes the account through the stored record and then the server's
 * summary; _present waits for that result, claims the run key, stores the showing, opens the sheet
 * and stores how it was left. They share _presented, which _dueState only reads and _present
 * fills, so two offers prepared side by side still lead to one sheet. _prepare and _present catch
 * what fails below them and log it, so their callers see no offer or a finished future.
 */
#include "app/features/referral_prompts/after_payment/invite_after_payment.h"

#include <exception>
#include <utility>

#include "app/features/referral_prompts/after_payment/open_invite_sheet.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/app_routes.h"
#include "app/utils/navigation/tv_device.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The signed-in account's key (its access token's owner), none when signed out or unnamed.
std::optional<std::string> currentAccountKey() {
  // A token without an owner counts as signed out, since an empty key would give different
  // accounts the same stored record.
  if (!MyAPI::auth()) return std::nullopt;
  std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  if (owner.empty()) return std::nullopt;
  return owner;
}

// Reads the current executor's clock and not the system's, so the due check and the stored time of
// a showing follow the same clock.
time::WallTime now() { return toolkit::async::Executor::current()->clock().wallNow(); }

std::string describeError(std::exception_ptr error) { return toolkit::async::describe(error); }

// A live object is not enough, because someone may still hold the state after it was unmounted.
// The returned pointer keeps the state alive while the caller uses it.
std::shared_ptr<ui::NavigatorState> mountedNavigator(const std::weak_ptr<ui::NavigatorState>& weak) {
  std::shared_ptr<ui::NavigatorState> navigator = weak.lock();
  return navigator && navigator->mounted() ? navigator : nullptr;
}

const char* howLeft(const std::optional<InviteSheetExit>& exit) {
  // No value means that the sheet was closed without any of its own buttons. The details exit
  // never gets here, as _present returns before it asks, so what remains after notNow is the close
  // button.
  if (!exit) return "backdrop";
  return *exit == InviteSheetExit::notNow ? "not_now" : "close_button";
}

}  // namespace

InviteAfterPayment& InviteAfterPayment::instance() {
  static InviteAfterPayment* one = new InviteAfterPayment();
  return *one;
}

std::weak_ptr<ui::NavigatorState> InviteAfterPayment::rootNavigatorOf(const ui::BuildContext& context) {
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context, true);
  if (!navigator) return {};
  // The weak pointer lets an offer wait without keeping the navigator alive; its users lock it
  // again after each wait.
  return std::static_pointer_cast<ui::NavigatorState>(navigator->shared_from_this());
}

std::string InviteAfterPayment::storageKey(const std::string& accountKey) {
  return "invite_after_payment.v1." + accountKey;
}

Future<void> InviteAfterPayment::afterPayment(InviteTrigger trigger, std::weak_ptr<ui::NavigatorState> navigator) {
  if (!enabled) return toolkit::async::makeReadyFuture();
  return present(std::move(navigator), prepare(trigger, "personal"));
}

Future<std::optional<InviteOffer>> InviteAfterPayment::prepare(InviteTrigger trigger, std::string tier) {
  return _prepare(trigger, std::move(tier)).future();
}

Future<void> InviteAfterPayment::present(std::weak_ptr<ui::NavigatorState> navigator,
                                         Future<std::optional<InviteOffer>> offer) {
  return _present(std::move(navigator), std::move(offer)).future();
}

Future<std::optional<InviteFrequency>> InviteAfterPayment::dueState(std::string accountKey, std::string tier) {
  return _dueState(std::move(accountKey), std::move(tier)).future();
}

Task<std::optional<InviteOffer>> InviteAfterPayment::_prepare(InviteTrigger trigger, std::string tier) {
  if (!enabled || TvDevice::isOn() || !MyAPI::auth()) co_return std::nullopt;
  const std::optional<std::string> accountKey = currentAccountKey();
  if (!accountKey) co_return std::nullopt;
  std::exception_ptr failure;
  try {
    // The local record is checked before the server, so an offer that is not due costs no request.
    Task<std::optional<InviteFrequency>> reading = _dueState(*accountKey, tier);
    const std::optional<InviteFrequency> record = co_await reading;
    if (!record) co_return std::nullopt;
    Task<std::optional<ReferralSummary>> asking = _askServer();
    const std::optional<ReferralSummary> summary = co_await asking;
    if (!summary || text::isBlank(summary->link) || summary->rateBps < 1) co_return std::nullopt;
    // The account must still be the one the offer was prepared for.
    if (currentAccountKey() != accountKey) co_return std::nullopt;
    // The record holds the showings so far: with 2 stored, this offer carries index 3. Nothing is
    // written yet; _present stores the showing, so an offer that is prepared but not presented
    // does not count.
    co_return InviteOffer{.accountKey = *accountKey,
                          .summary = *summary,
                          .trigger = trigger,
                          .showIndex = record->shows + 1,
                          .tier = tier};
  } catch (...) {
    failure = std::current_exception();
  }
  log::info(kLogTag, "skipped: " + describeError(failure));
  co_return std::nullopt;
}

Task<std::optional<InviteFrequency>> InviteAfterPayment::_dueState(std::string accountKey, std::string tier) {
  // The text must equal InviteOffer::runKey for the same account and tier, because _present
  // inserts that key. A difference would let an offer already presented in this run be prepared
  // again.
  if (_presented.contains(accountKey + "|" + tier)) co_return std::nullopt;
  InviteFrequency record;
  std::exception_ptr failure;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    record = InviteFrequency::decode(prefs->getString(storageKey(accountKey)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    log::warning(kLogTag, "state not read: " + describeError(failure));
    // A failed read is treated as an account without history, and due() then decides from the
    // empty record.
    record = {};
  }
  if (!record.due(now(), tier)) co_return std::nullopt;
  co_return record;
}

Task<std::optional<ReferralSummary>> InviteAfterPayment::_askServer() {
  // Running out of time throws at the co_await and ends in the handler of _prepare, whereas an
  // answered failure or a success without data gives none.
  Future<DataOrFailure<ReferralSummary>> bounded = toolkit::async::timeout(getReferralSummary().future(), kAskBound);
  const DataOrFailure<ReferralSummary> answer = co_await bounded;
  if (!answer.isSuccess() || !answer.data()) co_return std::nullopt;
  co_return *answer.data();
}

Task<void> InviteAfterPayment::_update(std::string accountKey, std::function<InviteFrequency(InviteFrequency)> change) {
  std::exception_ptr failure;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::string key = storageKey(accountKey);
    // The record is read afresh, not taken from the offer, which may be older. No wait lies
    // between this read and the call to setString, so another update on the same event loop cannot
    // slip in between and be overwritten.
    const InviteFrequency next = change(InviteFrequency::decode(prefs->getString(key)));
    Future<bool> writing = prefs->setString(key, next.encode());
    co_await writing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log::warning(kLogTag, "state not saved: " + describeError(failure));
}

Task<void> InviteAfterPayment::_present(std::weak_ptr<ui::NavigatorState> navigator,
                                        Future<std::optional<InviteOffer>> pending) {
  std::exception_ptr failure;
  try {
    const std::optional<InviteOffer> offer = co_await pending;
    if (!offer) co_return;
    Future<void> pause = toolkit::async::delay(kPresentDelay);
    co_await pause;
    // Checked before the key is claimed, so a navigator that went away during the pause does not
    // use up the run's one presentation.
    if (!mountedNavigator(navigator)) co_return;
    // The insert both tests and claims the key with no wait in between. Of two offers with the
    // same key the second gets false and ends here.
    if (!_presented.insert(offer->runKey()).second) co_return;

    const std::string tier = offer->tier;
    const time::WallTime shownAt = now();
    // Named, not temporaries of the awaiting expression (which g++ 12 may destroy twice).
    std::function<InviteFrequency(InviteFrequency)> showing = [shownAt, tier](InviteFrequency record) {
      return record.shown(shownAt, tier);
    };
    // Stored before the sheet opens, so the showing counts even if the app ends while the sheet is
    // up.
    Task<void> storingShow = _update(offer->accountKey, std::move(showing));
    co_await storingShow;

    json::Json shown = offer->baseProps();
    shown["trigger"] = inviteTriggerWire(offer->trigger);
    shown["show_index"] = offer->showIndex;
    AppActionEvents::send("invite_friend_shown", shown);

    auto session = std::make_shared<InviteSheetSession>();
    // Storing was another wait, so the navigator is checked again. From here the strong pointer
    // holds it until the sheet is answered.
    std::shared_ptr<ui::NavigatorState> host = mountedNavigator(navigator);
    if (!host) co_return;
    Future<std::optional<InviteSheetExit>> sheet = openInviteSheet(*host, *offer, session);
    const std::optional<InviteSheetExit> exit = co_await sheet;
    host.reset();

    if (exit == InviteSheetExit::details) {
      AppActionEvents::send("invite_friend_details_opened", offer->baseProps());
      // Opening the details leaves the record as the showing stored it, with no closing applied.
      // The host was released above, so the navigator has to be proved mounted once more.
      if (std::shared_ptr<ui::NavigatorState> still = mountedNavigator(navigator)) _openReferralPage(*still);
      co_return;
    }
    json::Json closed = offer->baseProps();
    closed["how"] = howLeft(exit);
    closed["acted"] = session->acted;
    AppActionEvents::send("invite_friend_closed", closed);
    // Copied so that the change applied later depends neither on the session nor on this frame.
    const bool acted = session->acted;
    std::function<InviteFrequency(InviteFrequency)> closing = [acted](InviteFrequency record) {
      return record.closed(acted);
    };
    Task<void> storingClose = _update(offer->accountKey, std::move(closing));
    co_await storingClose;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log::warning(kLogTag, "not shown: " + describeError(failure));
}

void InviteAfterPayment::_openReferralPage(ui::NavigatorState& navigator) {
  AppRoutes::push(navigator, app_route::referral).ignore();
}

}  // namespace korvel::app
