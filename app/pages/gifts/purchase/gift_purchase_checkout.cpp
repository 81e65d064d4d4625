// The web checkout of the gift purchase page: the form check, creating the gift, opening the
// gateway's page, the status checks (periodic, on the foreground return and on request),
// resuming an unpaid gift and the waiting view.

#include <exception>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/checkout/page_parts/payment_link_card.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Task;

namespace {

// The pages of the product's own sites that end a gift payment.
std::vector<std::string> giftReturnPrefixes() {
  // Builds one prefix per owned host. The slash after the host keeps a longer host name with the
  // same beginning from matching, and the closing slash does the same for a sibling folder such as
  // gifts-old.
  std::vector<std::string> prefixes;
  for (const std::string& host : KorvelOutboundLinks::ownedHosts()) prefixes.push_back("https://" + host + "/account-page/gifts/");
  return prefixes;
}

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

}  // namespace

// Turns the filled form into a payment, through the store or through the web gateway. The first
// check keeps one form from creating two gifts: _busy covers the time of the request, and _created
// covers the time after it, when _busy is false again.
Task<> GiftPurchasePageState::_pay(Weak weak) {
  Self me = weak.lock();
  if (!me || !me->mounted() || me->_busy || me->_created) co_return;
  const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
  // The form and its promo quote were prepared under the revision the page remembers. If the
  // account has changed since, the payment stops with a message before anything is sent.
  if (MyAPI::accountRevision().value() != me->_accountRevision) {
    me->setState([&] { me->_error = t.tr("promo_account_changed"); });
    co_return;
  }
  const GiftTerm* term = me->selected();
  if (!term) co_return;
  const GiftForm form = me->form();
  const PromoQuote* promo = me->validPromo();
  // On the store route a typed code is the store promo's, not a web quote's.
  const bool native = me->native();
  // The third argument tells the form check that a typed code is covered, either by a valid quote
  // or because the store route handles it.
  if (std::optional<std::string> problem = giftFormProblem(form, me->widget().props.catalog, promo != nullptr || native)) {
    me->setState([&] { me->_error = t.tr(*problem); });
    co_return;
  }
  // Set before the first suspension, so a second tap that arrives during the request already meets
  // the check at the top.
  me->setState([&] {
    me->_busy = true;
    me->_error.reset();
  });
  // Reports whether a name and a message were given, not their text. Trimming makes a field of
  // spaces count as empty.
  AppActionEvents::send("gift_details_filled", {{"has_name", !text::trimUnicodeSpace(form.recipientName).empty()},
                                                {"has_message", !text::trimUnicodeSpace(form.message).empty()}});
  const CheckoutDecision& checkout = me->widget().props.checkout;
  AppActionEvents::send("gift_checkout_started", {{"term_months", form.termMonths},
                                                  {"billing", form.bySubscription ? "subscription" : "once"},
                                                  {"method", form.method},
                                                  {"checkout", std::string(checkout.analyticsValue())},
                                                  {"reason", std::string(analyticsText(checkout.reason))}});
  if (native) {
    try {
      // Apple's route takes both kinds of billing in one call, while Google's has a separate
      // coroutine for subscriptions. The choice is made before the strong pointer is released,
      // since it still needs the page.
      Task<> paying = !me->googleNative()    ? _payApple(weak, form.termMonths, form.bySubscription)
                      : form.bySubscription ? _payGoogleSubscription(weak, form.termMonths)
                                            : _payGoogle(weak, form.termMonths);
      me.reset();
      co_await paying;
    } catch (const std::exception&) {
      // An exception from a store route ends here and becomes a failed draft, so it does not leave
      // this coroutine, whose callers may ignore the result.
      if (Self page = weak.lock()) page->failedDraft();
    }
    co_return;
  }
  // The body is built while the page is still held: promo is a plain pointer obtained from the
  // page, so it must not be used after the reset below.
  json::Json body = giftCreateBody(form, promo);
  me.reset();
  DataOrFailure<GiftCreated> created = co_await GiftApi::create(std::move(body));
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  // A success without a payment address cannot be continued, so it falls through to the error part
  // and shows the generic text.
  if (created.isSuccess() && !created.data()->paymentUrl.empty()) {
    if (form.deliver) {
      AppActionEvents::send("gift_email_schedule_submitted", {{"gift_id", created.data()->giftId}, {"scheduled", form.sendAt.has_value()}});
    }
    // The three change together: _created takes over from _busy as the guard against a second
    // gift, and the waiting stage lets the foreground return trigger checks.
    me->setState([&] {
      me->_created = *created.data();
      me->_stage = Stage::waiting;
      me->_busy = false;
    });
    me.reset();
    co_await _openPayment(weak);
    co_return;
  }
  // The texts are looked up again after the request instead of using the reference taken before
  // it, which may no longer be valid by now.
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(me->context());
  me->setState([&] {
    me->_busy = false;
    // A refusal that concerns the promo code also drops the quote, so the next try does not send
    // the same refused quote again. Other errors keep it.
    if (created.code() && isPromoFailureCode(*created.code())) me->_promoQuote.reset();
    me->_error = created.isSuccess() ? texts.tr("gift_err_generic")
                                     : giftErrorText(texts, created.code(), created.message());
  });
}

// Opens the payment address of the gift that already exists. Both _pay and _resume end here, and
// the reopen button calls it again, which creates no new gift and gives the checks a full count
// once more.
Task<> GiftPurchasePageState::_openPayment(Weak weak) {
  Self me = weak.lock();
  if (!me || !me->mounted() || !me->_created || me->_created->paymentUrl.empty()) co_return;
  // Polling starts before the window opens, because the await below may last as long as the
  // payment does.
  me->_poll();
  // A copy is needed: a check that finds the gift canceled can reset _created while the window is
  // still open.
  const std::string url = me->_created->paymentUrl;
  me.reset();
  // The browser is outside: a payment there tells nothing back; the status checks decide.
  async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(
      url, "gift", {.armReturn = false, .cancelPrefixes = CheckoutWindow::cancelPrefixes(), .successPrefixes = giftReturnPrefixes()});
  // Starting from failed means an exception while opening leaves the same outcome as a reported
  // failure.
  CheckoutOutcome outcome = CheckoutOutcome::failed;
  try {
    outcome = co_await opening;
  } catch (const std::exception&) {
    // Not opened: the page waits and checks all the same.
  }
  me = weak.lock();
  if (!me || !me->mounted()) co_return;
  // A link the app may open that no browser took: the page offers it to open by hand.
  const bool unavailable = outcome == CheckoutOutcome::failed && !paymentUrlRefusal(url);
  // Rebuilds just on a change. A later successful reopening sets the flag back to false, which
  // swaps the link card for the ordinary hint.
  if (unavailable != me->_browserUnavailable) me->setState([&] { me->_browserUnavailable = unavailable; });
  // Asks at once, so a payment finished in the window need not wait for the next tick.
  _checkOnce(weak).ignore();
}

// Cancelling the old timer first keeps one timer per page when the payment is reopened. The count
// limits the ticks that ask: with 3 left, three ticks send a check and the fourth just stops the
// timer. Checks made by the button or on the foreground return do not use up the count.
void GiftPurchasePageState::_poll() {
  _pollTimer.cancel();
  _checksLeft = GiftPurchasePage::kMaxChecks;
  Weak weak = self();
  _pollTimer = async::Timer::periodic(GiftPurchasePage::pollEvery, [weak] {
    Self me = weak.lock();
    if (!me || !me->mounted() || me->_done) {
      if (me) me->_pollTimer.cancel();
      return;
    }
    if (me->_checksLeft <= 0) {
      me->_pollTimer.cancel();
      return;
    }
    --me->_checksLeft;
    // Ticks do not wait for an answer; _done keeps the hand-over to one.
    _checkOnce(weak).future().onComplete([weak](const async::Future<bool>& settled) {
      // A check that ended in an error does not stop the timer; the next tick asks again while the
      // count lasts.
      if (settled.error()) return;
      if (Self page = weak.lock(); page && settled.value()) page->_pollTimer.cancel();
    });
  });
}

// Returns true once the gift has left pending_payment, and false while it has not or while that is
// unknown. A failed request therefore counts as no answer yet and shows no error to a user who is
// waiting.
Task<bool> GiftPurchasePageState::_checkOnce(Weak weak) {
  Self me = weak.lock();
  if (!me || !me->_created || !me->current()) co_return false;
  const std::int64_t id = me->_created->giftId;
  me.reset();
  DataOrFailure<Gift> fetched = co_await GiftApi::get(id);
  me = weak.lock();
  if (!me || !me->current() || !fetched.isSuccess()) co_return false;
  const Gift gift = *fetched.data();
  if (gift.status == "pending_payment") co_return false;
  // Checks from ticks, the button and the foreground return can be in flight together. If two of
  // them find the gift paid, the first sets _done and navigates; the second skips this block and
  // still returns true.
  if (!me->_done) {
    me->_pollTimer.cancel();
    if (gift.status == "canceled") {
      const std::string canceled = ui::Localizations::of(me->context()).tr("gift_payment_canceled");
      me->setState([&] {
        // A resumed gift stays in the waiting view, where _resumeFailed brings up the retry and
        // back buttons. A new gift returns to the form, and _created must be emptied for that, or
        // _pay would refuse the next attempt.
        if (me->resuming()) {
          me->_resumeFailed = true;
        } else {
          me->_created.reset();
          me->_stage = Stage::form;
        }
        me->_busy = false;
        me->_error = canceled;
      });
    } else {
      // Set before navigating, so an answer that arrives during the route change does not open a
      // second page. Every status other than pending_payment and canceled leads here, but just
      // paid is presented as a payment made now.
      me->_done = true;
      ui::Navigator::of(me->context())
          .pushReplacement(MyNavigator::rightRoute(
              GiftReadyPage::kRouteName, GiftReadyPage::create({.gift = gift, .justPaid = gift.status == "paid"})))
          .ignore();
    }
  }
  co_return true;
}

// Covers a payment made in a browser outside the app: coming back asks at once, even if the timer
// has used up its count.
void GiftPurchasePageState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  if (state == ui::AppLifecycleState::resumed && _stage == Stage::waiting && mounted()) _checkOnce(self()).ignore();
}

// Continues the payment of the unpaid gift the page was opened with; without such a gift it does
// nothing. The retry button runs it again, so the failure flag and the old error are cleared
// first.
Task<> GiftPurchasePageState::_resume(Weak weak) {
  Self me = weak.lock();
  if (!me || !me->mounted() || !me->widget().props.gift) co_return;
  me->setState([&] {
    me->_busy = true;
    me->_resumeFailed = false;
    me->_error.reset();
  });
  // Copied because the page, and the widget that holds the gift, may be gone during the request.
  const Gift gift = *me->widget().props.gift;
  // Captured before the request, so the answer can be tied to the account that asked. If that
  // account is no longer current, the answer is dropped without a message.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
  // Decided before any request is sent, as the gateway is not asked about a gift paid through a
  // store.
  if (gift.isStoreGift()) {
    // No app store here: a gift paid through one is finished in that store.
    me->_resumeFail(t.tr("gift_resume_wrong_store"));
    co_return;
  }
  me.reset();
  DataOrFailure<GiftCreated> again = co_await GiftApi::resumeGateway(gift.id);
  me = weak.lock();
  if (!me || !me->mounted() || !scope.isCurrent()) co_return;
  // The same rule as in _pay: without a payment address even a success is a failure, here with the
  // generic text.
  if (again.isSuccess() && !again.data()->paymentUrl.empty()) {
    me->setState([&] {
      me->_created = *again.data();
      me->_busy = false;
    });
    me.reset();
    co_await _openPayment(weak);
    co_return;
  }
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(me->context());
  me->_resumeFail(again.isSuccess() ? texts.tr("gift_err_generic") : giftErrorText(texts, again.code(), again.message()));
}

// Shared end of the failed resume paths. It stops the timer and sets _resumeFailed, which turns
// the waiting view from a spinner into the error with its retry button. Clearing _busy belongs
// here too, since _resume set it.
void GiftPurchasePageState::_resumeFail(std::string text) {
  if (!mounted()) return;
  _pollTimer.cancel();
  setState([&] {
    _busy = false;
    _resumeFailed = true;
    _error = std::move(text);
  });
}

// Draws two states of one view, chosen by _resumeFailed: waiting, with a spinner and the buttons
// for checking and reopening, or failed, with the buttons for retrying and going back.
ui::WidgetPtr GiftPurchasePageState::waitingView(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  Weak weak = self();
  ui::WidgetList lines;
  lines.push_back(preview(260));
  lines.push_back(ui::SizedBox::create({.height = 20}));
  if (!_resumeFailed) {
    lines.push_back(ui::Center::create({.child = PrimaryLoading::create({.side = 28})}));
    lines.push_back(ui::SizedBox::create({.height = 12}));
    lines.push_back(text(t.tr("gift_waiting_payment"), KorvelPalette::white, 17, ui::FontWeight::w700));
    lines.push_back(ui::SizedBox::create({.height = 4}));
    // The link card replaces the hint when no browser took the address. _created is tested as well
    // because the address is read from it.
    if (_browserUnavailable && _created) {
      lines.push_back(ui::SizedBox::create({.height = 12}));
      lines.push_back(PaymentLinkCard::create({.url = _created->paymentUrl}));
    } else {
      lines.push_back(text(t.tr("gift_waiting_payment_hint"), KorvelPalette::caption, 14));
    }
  }
  // Stands outside the switch above, so an error is shown in both states.
  if (_error) {
    lines.push_back(ui::SizedBox::create({.height = 12}));
    lines.push_back(ui::Text::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kErrorKey),
                                      .data = *_error,
                                      .style = ui::TextStyle{.color = KorvelPalette::danger, .fontSize = 14},
                                      .textAlign = ui::TextAlign::center}));
  }
  lines.push_back(ui::SizedBox::create({.height = 20}));
  if (_resumeFailed) {
    lines.push_back(GiftPrimaryButton::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kResumeRetryKey),
                                               .label = t.tr("gift_resume_retry"),
                                               .onPressed = [weak] { _resume(weak).ignore(); }}));
    lines.push_back(GiftGhostButton::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kResumeBackKey),
                                             .label = t.tr("gift_resume_back"),
                                             .onPressed = [weak] {
                                               if (auto me = weak.lock(); me && me->mounted()) {
                                                 ui::Navigator::of(me->context()).maybePop();
                                               }
                                             }}));
  } else {
    // The result of this check is ignored because _checkOnce changes the page itself; if the gift
    // is still unpaid, the view simply stays as it is.
    lines.push_back(GiftPrimaryButton::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kCheckKey),
                                               .label = t.tr("gift_check_payment"),
                                               .onPressed = [weak] { _checkOnce(weak).ignore(); }}));
    lines.push_back(GiftGhostButton::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kReopenKey),
                                             .label = t.tr("gift_reopen_payment"),
                                             .onPressed = [weak] { _openPayment(weak).ignore(); }}));
  }
  return ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::fromLTRB(20, 16, 20, 24),
       .child = ui::Align::create(
           {.alignment = ui::Alignment::topCenter,
            .child = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints{.maxWidth = 420},
                 .child = ui::Column::create({.key = ui::ValueKey<std::string>::make(GiftPurchasePage::kWaitingKey),
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(lines)})})})});
}

}  // namespace korvel::app
