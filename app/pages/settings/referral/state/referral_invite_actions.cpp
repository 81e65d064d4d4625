// The referral page's invite actions: the two invite settings (saved at once, shown while
// saving, rolled back when refused), copying the link or the code, the share sheet and the
// QR sheet.

#include <exception>
#include <utility>

#include "app/pages/settings/referral/state/referral_page_state.h"
#include "app/pages/settings/referral/qr/referral_qr_sheet.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/share/system_share_sheet.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// What a setting save ends in, for either setting.
enum class Saved { withSummary, reload, refused };

// A save can succeed without a usable summary: with no data, or an empty code, the page has to
// fetch one itself instead of showing the answer.
Saved outcome(const DataOrFailure<ReferralSummary>& answer) {
  if (!answer.isSuccess()) return Saved::refused;
  return answer.data() && !answer.data()->code.empty() ? Saved::withSummary : Saved::reload;
}

}  // namespace

// Only tells the user; the rollback is done by _finishSave before this runs. With no messenger
// above the page the message is dropped.
void ReferralPageState::_saveRefused(const std::string& message) {
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (!messenger) return;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = "operation_failed",
                                                           .severity = "error",
                                                           .presentation = "snackbar",
                                                           .identity = message,
                                                           .child = ui::Text::create({.data = message})})})
      .ignore();
}

// Shows the new switch position at once through _promoOverride and settles it when the answer
// arrives. _promoSaving turns away further toggles meanwhile, so two saves cannot overlap and
// answer in the wrong order.
ReferralPageState::Task ReferralPageState::_toggleInviteePromo(Weak weak, bool on) {
  auto me = weak.lock();
  if (!me || !me->mounted() || me->_promoSaving) co_return;
  me->setState([&] {
    me->_promoOverride = on;
    me->_promoSaving = true;
  });
  // The strong reference is let go before waiting, so a running request does not keep the state of
  // a closed page alive. The pointer has to be locked and checked again after each wait.
  me.reset();
  DataOrFailure<ReferralSummary> answer = co_await setReferralInviteePromo(on);
  // Sent before the page is looked up again, so a saved change is recorded even when the page has
  // been closed.
  if (answer.isSuccess()) AppActionEvents::setting("referral_invitee_promo", on);
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  me.reset();
  // The override and the saving flag are cleared by this callback, not here, so that _finishSave
  // can do it in the same update as the new summary.
  co_await _finishSave(weak, std::move(answer), [](ReferralPageState& page) {
    page._promoOverride.reset();
    page._promoSaving = false;
  });
}

// A plan being saved hides the one in the summary. If "personal" is stored and "shared" is being
// saved, this gives "shared"; once the override is cleared after a refusal it gives "personal"
// again.
std::optional<std::string> ReferralPageState::_selectedPlan() const {
  if (_planOverride) return _planOverride;
  return _summary ? _summary->invitePlan : std::nullopt;
}

ReferralPageState::Task ReferralPageState::_selectInvitePlan(Weak weak, InviteTariff tariff) {
  auto me = weak.lock();
  const std::string name(inviteTariffName(tariff));
  // Choosing the plan already shown sends no request. The name is compared with _selectedPlan and
  // not with the summary, so a pending choice counts too.
  if (!me || !me->mounted() || me->_planSaving || !me->_summary || me->_selectedPlan() == name) co_return;
  me->setState([&] {
    me->_planOverride = name;
    me->_planSaving = true;
  });
  me.reset();
  DataOrFailure<ReferralSummary> answer = co_await setReferralInvitePlan(name);
  // Unlike the promo switch, this event is sent for a refusal as well, with the outcome in its
  // option.
  AppActionEvents::setting("referral_invite_plan", name, {.option = answer.isSuccess() ? "saved" : "failed"});
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  me.reset();
  co_await _finishSave(weak, std::move(answer), [](ReferralPageState& page) {
    page._planOverride.reset();
    page._planSaving = false;
  });
}

// The common end of both saves. The settle callback drops the override and the flag of the setting
// concerned, and each branch calls it as long as the page is still mounted.
ReferralPageState::Task ReferralPageState::_finishSave(Weak weak, DataOrFailure<ReferralSummary> answer,
                                                       std::function<void(ReferralPageState&)> settle) {
  auto me = weak.lock();
  if (!me || !me->mounted()) co_return;
  switch (outcome(answer)) {
    case Saved::withSummary:
      // Summary and override change in one update; clearing the override first could show the old
      // setting for a moment.
      me->setState([&] {
        me->_summary = *answer.data();
        settle(*me);
      });
      break;
    case Saved::reload:
      // The override stays in place during the reload, so the tile or switch does not jump back
      // before the fresh summary is in.
      me.reset();
      co_await _load(weak);
      me = weak.lock();
      if (me && me->mounted()) me->setState([&] { settle(*me); });
      break;
    case Saved::refused:
      // Clearing the override is the whole rollback, since _summary was never changed.
      me->setState([&] { settle(*me); });
      me->_saveRefused(answer.message().value_or(""));
      break;
  }
}

ReferralPageState::Task ReferralPageState::_copy(Weak weak, std::string text, std::string noticeKey,
                                                 std::string target) {
  if (text.empty()) co_return;
  // Taken before the wait, to be compared after it: if the session has changed by then, the text
  // belongs to the earlier one and is not copied.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::string resolved = co_await KorvelOutboundLinks::resolveText(std::move(text));
  auto me = weak.lock();
  if (!me || !me->mounted() || !scope.isCurrentNativeSession()) co_return;
  AppActionEvents::send("referral_link_copied", {{"target", target}});
  ui::clipboardOf(ui::WidgetsBinding::of(me->context())).setText(resolved);
  // Looked up before the update, so the callback only stores a finished string.
  const std::string notice = ui::Localizations::of(me->context()).tr(noticeKey);
  me->setState([&] { me->_notice = notice; });
}

// Guards _shareOnce so that one share runs at a time; a second tap returns at once until the first
// has ended.
ReferralPageState::Task ReferralPageState::_share(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted() || !me->_summary || me->_summary->link.empty() || me->_sharing) co_return;
  me->_sharing = true;
  me.reset();
  try {
    co_await _shareOnce(weak);
  } catch (...) {
  }
  // Reached after a failure too, because the catch above stops the exception; otherwise the share
  // button would stay blocked.
  if (auto page = weak.lock()) page->_sharing = false;
}

ReferralPageState::Task ReferralPageState::_shareOnce(Weak weak) {
  auto me = weak.lock();
  if (!me || !me->mounted() || !me->_summary) co_return;
  std::string link = me->_summary->link;
  me.reset();
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::string resolved = co_await KorvelOutboundLinks::resolveText(std::move(link));
  me = weak.lock();
  if (!me || !me->mounted() || !scope.isCurrentNativeSession()) co_return;
  AppActionEvents::send("referral_link_shared", {{"channel", "share_sheet"}});
  const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
  plugins::ShareRequest request{.text = t.tr("referral_invite_message", {{"url", resolved}}),
                                .subject = t.tr("referral_invite_subject")};
  // Fetched while the page is known to be mounted. After the wait below the context may be gone,
  // and with it the reference to the translations.
  const std::string unavailable = t.tr("referral_share_unavailable");
  // An earlier failure is removed before a new attempt, and a rebuild is asked for only if there
  // was one.
  if (me->_shareError) me->setState([&] { me->_shareError.reset(); });
  me.reset();
  std::optional<std::string> failure;
  try {
    toolkit::async::Future<plugins::ShareResult> sharing = SystemShareSheet::share(std::move(request));
    // A result of unavailable and a thrown exception end in the same text for the user; other
    // results leave failure empty.
    if (co_await sharing == plugins::ShareResult::unavailable) failure = unavailable;
  } catch (const std::exception& e) {
    // The platform's text is for the log; the user is told what they can do instead.
    log::debug("referral", std::string("share sheet failed: ") + e.what());
    failure = unavailable;
  }
  me = weak.lock();
  if (failure && me && me->mounted()) me->setState([&] { me->_shareError = failure; });
}

void ReferralPageState::_showQr() {
  if (!_summary || _summary->link.empty()) return;
  AppActionEvents::send("referral_qr_shown");
  // The builder keeps these copies and not the page state, so it can rebuild the sheet after the
  // summary is replaced or the page is gone.
  const std::string link = _summary->link;
  const std::string code = _summary->code;
  ui::showModalBottomSheet(context(),
                           {.builder = [link, code](ui::BuildContext&) -> ui::WidgetPtr {
                              return QrSheet::create({.link = link, .code = code});
                            },
                            .isScrollControlled = true,
                            .backgroundColor = ui::Color(0x00000000),
                            .topCornerRadius = 0})
      .ignore();
}

}  // namespace korvel::app::detail
