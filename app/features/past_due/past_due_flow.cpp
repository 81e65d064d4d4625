/*
 * Decides whether the past due sheet is to be shown after a refresh of the services, shows it, and
 * carries out what the user chose. An evaluation passes from local checks to stored dismissals and
 * then to requests, and leaves at the first step that speaks against the sheet. What it remembers
 * between calls (a running evaluation, the account already asked, the last set of services and its
 * time) is one state for the whole process. The account may change during a wait, so a currency
 * test is asked again before the flow acts further on it.
 */
#include "app/features/past_due/past_due_flow.h"

#include <algorithm>
#include <any>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/models/service_location_label.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/cancel/money_floor.h"
#include "app/services/checkout/past_due/past_due_dismissals.h"
#include "app/services/checkout/past_due/past_due_prompt.h"
#include "app/services/checkout/recurring/recurring_subscription_calls.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/checkout/past_due/past_due_payment_sheet.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "PastDue";

// The user's choice on the sheet; a sheet closed without one counts as later.
enum class Choice { rebind, payOnce, later };

// Clears `busy` on every way out of an evaluation, an escaping error included.
struct BusyGuard {
  BusyGuard() { PastDueFlow::state().busy = true; }
  ~BusyGuard() { PastDueFlow::state().busy = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
};

// The count includes the entry itself, so three entries give 2 others. It is made signed before
// the subtraction, as an unsigned zero would wrap around.
json::Json eventProperties(const PastDueEntry& entry, std::size_t count) {
  return json::Json{{"subscription_id", entry.subscription.id},
                    {"service_id", entry.service->id()},
                    {"can_rebind", entry.canRebind},
                    {"can_pay_once", entry.canPayOnce},
                    {"has_access_until", entry.accessUntil.has_value()},
                    {"charge_now", entry.chargeNow},
                    {"others", static_cast<std::int64_t>(count) - 1}};
}

void showSnack(ui::BuildContext& context, std::string text) {
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context);
  // With no messenger above the context the message is dropped.
  if (messenger == nullptr) return;
  messenger->showSnackBar({.content = ui::Text::create({.data = std::move(text)})}).ignore();
}

// A failure is logged and goes no further, because by now the payment step is over and the user
// has nothing to act on.
Task<void> refresh(AccountRequestScope scope, CurrencyTest still) {
  if (!still()) co_return;
  try {
    Future<void> refreshing = ActiveServicesCacheService::instance().requestRefresh({.accountScope = scope, .isCurrent = still});
    co_await refreshing;
  } catch (const std::exception& e) {
    log::debug(kTag, std::string("refresh after the prompt failed: ") + e.what());
  }
}

// Asks for a payment link, opens it in the checkout window and then refreshes the services.
Task<void> rebind(ui::BuildContext* context, RecurringSubscription subscription, AccountRequestScope scope,
                  CurrencyTest still) {
  Task<DataOrFailure<std::string>> asking =
      resubscribeRecurringSubscription({.id = subscription.id, .accountScope = scope, .isCurrent = still});
  DataOrFailure<std::string> link = co_await asking;
  if (!still()) co_return;
  // A success that carries no link, or an empty one, is handled like a failure and ends in the
  // message at the bottom.
  if (link.isSuccess() && link.data() && !link.data()->empty()) {
    const std::string url = *link.data();
    Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(
        url, "pastdue_rebind", {.armReturn = false, .title = MyAPI::tr("checkout_window_title")});
    const CheckoutOutcome outcome = co_await opening;
    // A link that is not a payment page is refused with a reason the user can read.
    if (outcome == CheckoutOutcome::failed && still()) showSnack(*context, checkoutFailureText(url));
    // Runs after every outcome, a failed one included, unless the account is no longer current,
    // which refresh checks first.
    Task<void> refreshing = refresh(scope, still);
    co_await refreshing;
    co_return;
  }
  // The service's own message is preferred, with a general one where it gave none.
  showSnack(*context, link.message().value_or(MyAPI::tr("unexpected_error")));
}

// Shows the first entry and reports the rest as a number. The list must not be empty; evaluate()
// leaves before this call when it is.
Task<void> present(ui::BuildContext* context, std::vector<PastDueEntry> entries, AccountRequestScope scope,
                   CurrencyTest still) {
  // A copy, since the list itself is moved away at the end and the sheet's builder needs the entry
  // as well.
  const PastDueEntry entry = entries.front();
  const json::Json properties = eventProperties(entry, entries.size());
  AppActionEvents::send("pastdue_sheet_view", properties);

  const toolkit::l10n::Localizations& texts = ui::Localizations::of(*context);
  ServiceLocationLabel place = serviceLocationLabel(*entry.service, texts.languageCode());
  std::string totalLine = texts.tr("recurring_total_line", {{"total", formatMoneyFloor(entry.subscription.totalAmount)},
                                                            {"currency", entry.subscription.currency},
                                                            {"months", std::to_string(entry.subscription.termMonths)}});
  // Shared between the sheet's callbacks, which write it, and this coroutine, which reads it after
  // the sheet has closed. The starting value is what remains when neither the later button nor the
  // close button was used.
  auto via = std::make_shared<std::string>("swipe");
  const int others = static_cast<int>(entries.size()) - 1;
  Future<std::any> shown = ui::showModalBottomSheet(
      *context,
      {.builder =
           [entry, place, totalLine, others, via](ui::BuildContext& inner) {
             ui::NavigatorState* navigator = &ui::Navigator::of(inner);
             // Makes a callback that closes the sheet with the choice as its result, which the
             // wait below then receives.
             auto choose = [navigator](Choice choice) { return [navigator, choice] { navigator->pop(std::any(choice)); }; };
             PastDuePaymentSheetProps props{.place = place,
                                            .ipv4 = entry.service->ipv4(),
                                            .subscriptionId = entry.subscription.id,
                                            .accessUntil = entry.accessUntil,
                                            .totalLine = totalLine,
                                            .others = others,
                                            .chargeNow = entry.chargeNow,
                                            .chargeAt = entry.chargeAt};
             // An action the entry does not permit is left empty, so the sheet has no callback for
             // it.
             if (entry.canRebind) props.onRebind = choose(Choice::rebind);
             if (entry.canPayOnce) props.onPayOnce = choose(Choice::payOnce);
             // This and the close callback return the same choice and differ only in the way out
             // they note for the report.
             props.onLater = [navigator, via] {
               *via = "button";
               navigator->pop(std::any(Choice::later));
             };
             props.onClose = [navigator, via] {
               *via = "close";
               navigator->pop(std::any(Choice::later));
             };
             return PastDuePaymentSheet::create(std::move(props));
           },
       .isScrollControlled = true,
       .maxWidth = PastDuePaymentSheet::kMaxWidth,
       .backgroundColor = KorvelPalette::darkSurface});
  const std::any result = co_await shown;
  const Choice choice = ui::routeResultAs<Choice>(result).value_or(Choice::later);

  if (choice == Choice::rebind) {
    AppActionEvents::send("pastdue_sheet_rebind", properties);
    // Checked after the report, so the choice is counted even if the account has changed and
    // nothing more is done.
    if (!still()) co_return;
    Task<void> rebinding = rebind(context, entry.subscription, scope, still);
    co_await rebinding;
    co_return;
  }
  if (choice == Choice::payOnce) {
    AppActionEvents::send("pastdue_sheet_pay_once", properties);
    if (!still()) co_return;
    Future<void> paying = ServiceRenewalAction::openPage(*context, entry.renewalServiceId(), scope,
                                                         {.isCurrent = still, .forcePay = true});
    co_await paying;
    Task<void> refreshing = refresh(scope, still);
    co_await refreshing;
    co_return;
  }
  json::Json later = properties;
  later["via"] = *via;
  AppActionEvents::send("pastdue_sheet_later", later);
  // Hands over the whole list, not just the entry shown: with three entries past due, one later
  // dismisses all three.
  Future<void> dismissing = PastDueDismissals::instance().dismiss(std::move(entries));
  co_await dismissing;
}

// The services and the scope are taken by value, because the coroutine goes on after the caller's
// references may have ended.
Task<void> evaluate(ui::BuildContext* context, ActiveServiceList services, AccountRequestScope scope,
                    CurrencyTest isCurrent) {
  PastDueFlow::State& state = PastDueFlow::state();
  if (state.busy || !MyAPI::hasAccessToken()) co_return;
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  // One sheet for an account until reset() or until another account's sheet takes its place here.
  if (state.shownOwner == owner) co_return;

  std::vector<std::string> candidates;
  // Chosen from the services at hand, so the usual case without a candidate ends before anything
  // is loaded or requested.
  for (const ActiveServicePtr& service : services) {
    if (service && PastDuePrompt::isCandidate(*service)) candidates.push_back(service->id());
  }
  if (candidates.empty()) co_return;

  PastDueDismissals& dismissals = PastDueDismissals::instance();
  Future<void> loading = dismissals.load();
  co_await loading;
  // One candidate that is not hidden is enough to go on.
  if (std::all_of(candidates.begin(), candidates.end(), [&](const std::string& id) { return dismissals.isHidden(id); })) {
    co_return;
  }

  // Sorted so that the same services in another order give the same key: ids 7 and 3 become the
  // owner, a bar and 3,7.
  std::sort(candidates.begin(), candidates.end());
  std::string key = owner + "|";
  for (std::size_t i = 0; i < candidates.size(); ++i) key += (i > 0 ? "," : "") + candidates[i];
  const time::MicroTime now = pastDueNow();
  // Only an unchanged set waits for the period to pass. A service that joins or leaves changes the
  // key, and the evaluation goes ahead at once.
  if (state.lastKey == key && state.lastAt && now - *state.lastAt < kPastDueReevaluationPeriod) co_return;

  // While the prompt is evaluated or shown no other evaluation starts.
  BusyGuard busy;
  // An empty test from the caller sets no limit of its own; the session must be current in either
  // case.
  CurrencyTest still = [scope, isCurrent] { return scope.isCurrentNativeSession() && (!isCurrent || isCurrent()); };
  if (!still() || !context->mounted()) co_return;
  Future<bool> asking = GatewayCheckoutAccess::allowed();
  const bool allowed = co_await asking;
  if (!allowed || !still()) co_return;

  Task<std::vector<RecurringSubscription>> reading =
      getRecurringSubscriptions({.accountScope = scope, .isCurrent = isCurrent});
  std::vector<RecurringSubscription> subscriptions = co_await reading;
  if (!still()) co_return;

  // Stored only now, so an attempt that ended earlier, by a refusal or an error, does not hold
  // back the next one. The time is the one taken before the requests.
  state.lastKey = key;
  state.lastAt = now;
  std::vector<PastDueEntry> entries = dismissals.visible(PastDuePrompt::entries(services, subscriptions, ServiceRenewalAction::canOpenPage()));
  // The key stays stored here, so the same services are not looked up again until the period has
  // passed.
  if (entries.empty()) co_return;

  // Another page lies over the home page: the next refresh evaluates again.
  if (ui::ModalRoute* route = ui::ModalRoute::of(*context); route != nullptr && !route->isCurrent()) {
    // Without this the period would hold back that next evaluation, as the key was stored a few
    // steps above.
    state.lastKey.reset();
    co_return;
  }
  // Set before the sheet opens and kept however it ends, so later refreshes do not bring it up
  // again for this account.
  state.shownOwner = owner;
  Task<void> presenting = present(context, std::move(entries), scope, still);
  co_await presenting;
}

}  // namespace

PastDueFlow::State& PastDueFlow::state() {
  // Never deleted, so references to it stay valid across waits and up to the end of the process.
  static State* flow = new State();
  return *flow;
}

// Assigns a fresh value to the same object, so a reference held by a running evaluation sees the
// cleared fields.
void PastDueFlow::reset() { state() = State{}; }

Future<void> PastDueFlow::maybeShow(ui::BuildContext& context, const ActiveServiceList& services,
                                    const AccountRequestScope& scope, CurrencyTest isCurrent) {
  // The context is passed as a pointer and not copied, so it has to outlive the flow, while the
  // services and the scope are copied into the coroutine.
  return evaluate(&context, services, scope, std::move(isCurrent)).future();
}

}  // namespace korvel::app
