/*
 * Runs the user's actions on one recurring subscription as coroutines over a shared page state. An
 * action takes a frame from begin, may ask the user something, sends its request through run, then
 * reports the result and usually reloads the list. After a wait the page may be closed, its
 * consumer changed or a newer action started, so the frame's check is asked before the action goes
 * on. The busy mark covers only the request, while the generation covers the whole action: a
 * second action can start while the first waits in a dialog or payment page, and the first then
 * ends without a message.
 */
#include "app/pages/recurring_subscription/actions/recurring_actions.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/pages/connection_check/connection_check_page.h"
#include "app/pages/recurring_subscription/load/recurring_load.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/support/support_page.h"
#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/recurring/recurring_subscription_calls.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/connection_failure_memory.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/dates/service_dates.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs/cancel_reason_dialog.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::recurring_page {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// One action's frame: its generation, its check and the account revision for notices.
struct Frame {
  int generation = 0;
  // Also handed to the service calls as isCurrent, so copies of it can outlive the frame; it
  // therefore holds the page weakly and the generation by value.
  CurrencyTest check;
  int revision = 0;
};

// Refused while another action runs; otherwise raises the generation and answers the frame
// while its check holds.
std::optional<Frame> begin(const RecurringPagePtr& page) {
  if (page->_busyId) return std::nullopt;
  // Raising the number makes the check of an earlier action false. With the counter at 4, one
  // action gets 5; if a second begins while the first waits in its dialog, the counter is 6 and
  // the first fails its test of 6 against 5.
  page->_actionGeneration += 1;
  const int generation = page->_actionGeneration;
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  Frame frame{.generation = generation, .check = [weak, generation] {
                // A null page counts as no longer current, so the check can be called at any time,
                // even after the state is destroyed.
                std::shared_ptr<RecurringSubscriptionPageState> p = RecurringSubscriptionPageState::mountedPage(weak);
                return p != nullptr && p->_consumerCurrent() && p->_actionGeneration == generation;
              }};
  // The generation matches by definition here, so this tests the page and its consumer. A refusal
  // at this point has already raised the generation.
  if (!frame.check()) return std::nullopt;
  frame.revision = MyAPI::accountRevision().value();
  return frame;
}

// The request of an action with the card marked busy; none when refused or when the check
// failed meanwhile. The busy mark goes also when the request throws (the error passes on).
template <class T>
async::Task<std::optional<T>> run(RecurringPagePtr page, std::int64_t id, std::function<async::Future<T>()> action,
                                  CurrencyTest check) {
  // Asked again although begin asked it, because the caller may have waited in a dialog since
  // then.
  if (page->_busyId || !check()) co_return std::nullopt;
  // The mark and the removal of the old message share one rebuild, so a message from an earlier
  // action does not stand beside a busy card.
  page->rebuild([&] {
    page->_busyId = id;
    page->_message.reset();
  });
  std::optional<T> result;
  std::exception_ptr error;
  try {
    async::Future<T> running = action();
    T answer = co_await running;
    // An answer that arrives for an outdated action is dropped. An empty result therefore means
    // refused or outdated, and callers leave silently; a request that failed in the ordinary way
    // still arrives as a value with its error inside.
    if (check()) result = std::move(answer);
  } catch (...) {
    // Kept instead of passed on at once, so that the busy mark is cleared first; otherwise an
    // exception would leave the page refusing further actions.
    error = std::current_exception();
  }
  // Depends on mounted alone, not on the check: the mark has to go even when the action is
  // outdated. Since begin and run both refuse while the mark stands, no other action from here can
  // have put its own mark in its place.
  if (page->mounted()) page->rebuild([&] { page->_busyId.reset(); });
  if (error) std::rethrow_exception(error);
  co_return result;
}

// Uses the account revision noted by begin, not the present one, so the notice belongs to the
// account state under which the action started.
void fail(RecurringSubscriptionPageState& page, std::string message, const Frame& frame) {
  page._say(std::move(message), true, frame.revision);
}

// Turns the stored answer round for the cancel dialog. A standard exception while asking counts as
// no recent failure, so trouble with this memory does not stop the user from cancelling.
async::Task<bool> noRecentFailures() {
  try {
    async::Future<bool> asking = ConnectionFailureMemory::instance().hadRecentFailure();
    const bool recent = co_await asking;
    co_return !recent;
  } catch (const std::exception&) {
    co_return true;
  }
}

// Wraps the status callback in a future with three answers: up, down, or empty for unknown. A
// failed status query completes with empty and not with an error, so the connection check that
// uses it as a probe gets an answer either way.
async::Future<std::optional<bool>> tunnelUpNow() {
  async::Completer<std::optional<bool>> done;
  MyVPN::status({.preserveUnknown = true}).onComplete([done](const async::Future<ConnectionStatus>& answered) {
    // Has to come before value() is read, as a failed future has no status to give.
    if (answered.error()) {
      done.complete(std::nullopt);
      return;
    }
    done.complete(tunnelUpFromStatus(connectionStatusName(answered.value())));
  });
  return done.future();
}

// Picks the support category from the reason code of the cancel dialog: "testing" gives billing
// and "slow" gives connection. A code not listed here, the empty one included, falls to other, so
// a new reason works without a change but lands there.
SupportCategory categoryOf(const std::string& reason) {
  if (reason == "too_expensive" || reason == "not_needed" || reason == "testing") return SupportCategory::billing;
  if (reason == "not_working" || reason == "slow") return SupportCategory::connection;
  return SupportCategory::other;
}

// Opens the connection check offered in place of a cancellation and finishes when that page
// closes. The target tells the two callers apart in the event: "subscription" from _cancel,
// "service" from _cancelService.
async::Task<void> retentionCheck(RecurringPagePtr page, std::string target) {
  AppActionEvents::send("subscription_cancel_check_opened", {{"target", target}});
  if (!page->mounted()) co_return;
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  ConnectionCheckPageProps props{
      .probes = ConnectionCheck::liveProbes([] { return tunnelUpNow(); }),
      .vpnSelected = MyVPN::state().activeServiceId.has_value(),
      .locationChangeOffered = false,
      .onSendToSupport =
          [weak](std::string report) {
            // The report may be sent long after the check page was opened, so the subscriptions
            // page is looked up again and nothing is pushed when it has gone.
            std::shared_ptr<RecurringSubscriptionPageState> p = RecurringSubscriptionPageState::mountedPage(weak);
            if (p == nullptr) return;
            MyNavigator::pushToRight(p->context(), "Retention Support",
                                     SupportPage::create({.source = SupportSource::appSupport,
                                                          .text = std::move(report),
                                                          .category = SupportCategory::connection}))
                .ignore();
          },
  };
  async::Future<std::any> closed =
      MyNavigator::pushToRight(page->context(), "Retention Connection Check", ConnectionCheckPage::create(std::move(props)));
  co_await closed;
}

// Opens support with a prefilled text and finishes when that page closes. The service ids are
// those the cancellation was about: the whole subscription's from _cancel, a single one from
// _cancelService.
async::Task<void> retentionHelp(RecurringPagePtr page, CancelReasonChoice choice, std::vector<std::int64_t> serviceIds) {
  if (!page->mounted()) co_return;
  // Only the text of the request is used here. Its category is a wire name, while the support page
  // takes the enum, so the enum is worked out again from the same reason.
  const RetentionSupportRequest request = retentionSupportRequest(*page, choice, serviceIds);
  async::Future<std::any> closed = MyNavigator::pushToRight(
      page->context(), "Retention Support",
      SupportPage::create({.source = SupportSource::appSupport, .text = request.text, .category = categoryOf(choice.reason)}));
  co_await closed;
}

std::string title(const RecurringSubscriptionPageState& page) { return page.text("checkout_window_title"); }

// The strings are taken by value because a coroutine outlives the call that made it: references to
// the caller's temporaries could dangle once it is suspended.
async::Task<CheckoutOutcome> openPaymentPage(std::string url, std::string source, OpenPaymentArgs args) {
  async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(std::move(url), std::move(source), std::move(args));
  const CheckoutOutcome outcome = co_await opening;
  co_return outcome;
}

// Starts a refresh of the cached services for the page's account and does not wait for it; its
// result is dropped, so the action goes on whether or not it succeeds.
void refreshServices(const RecurringSubscriptionPageState& page) {
  ActiveServicesCacheService::instance().requestRefresh({.accountScope = page._consumerAccount}).ignore();
}

}  // namespace

void _track(const std::string& event, const RecurringSubscription& s, bool ok, const json::Json& extras) {
  json::Json properties{{"subscription_id", s.id}, {"ok", ok}};
  // A fixed word stands for the failure; the message shown to the user does not go into the event.
  if (!ok) properties["error"] = "status";
  for (auto it = extras.begin(); it != extras.end(); ++it) properties[it.key()] = it.value();
  AppActionEvents::send(event, properties);
}

void chooseQuantity(RecurringSubscriptionPageState& page, const RecurringSubscription& s, int quantity) {
  // Only the card of the busy subscription is locked. The choice is stored under the
  // subscription's id, so other cards can be changed meanwhile and keep their own values.
  if (page._busyId == s.id) return;
  page.rebuild([&] { page._quantityChoices[s.id] = quantity; });
}

RetentionSupportRequest retentionSupportRequest(const RecurringSubscriptionPageState& page,
                                                const CancelReasonChoice& choice,
                                                const std::vector<std::int64_t>& serviceIds) {
  std::string ids;
  // The separator goes before each id but the first: 12 and 34 become "12, 34", and an empty list
  // stays an empty string.
  for (std::int64_t id : serviceIds) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  // Gives three parts: the request phrase with the label of the reason, a line such as "VPN: 12,
  // 34", and the user's comment. With no comment the text ends in a line break.
  std::string text = page.text("cancel_offer_request") + " " + page.text(cancelReasonLabelKey(choice.reason)) +
                     "\nVPN: " + ids + "\n" + choice.comment;
  return {.category = std::string(supportCategoryWireName(categoryOf(choice.reason))), .text = std::move(text)};
}

// The page comes as a shared pointer and the subscription as a copy, here and in the other
// actions, so both stay valid across the waits even when a reload replaces the page's list.
async::Task<void> _resume(RecurringPagePtr page, RecurringSubscription s) {
  std::optional<Frame> frame = begin(page);
  // begin runs before the other tests, so a resume refused here for a store-managed or
  // non-resumable subscription has still raised the generation and ended older continuations.
  if (!frame || s.isStoreManaged() || !s.canResume || !page->_resumeAllowed(s)) co_return;
  RecurringCallArgs args{.id = s.id, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  // The lambda owns a copy of the arguments, as run keeps it while suspended; the busy mark is set
  // on this subscription's id.
  async::Task<std::optional<RecurringQuantityResult>> running = run<RecurringQuantityResult>(
      page, s.id, [args] { return resumeRecurringSubscription(args).future(); }, frame->check);
  const std::optional<RecurringQuantityResult> result = co_await running;
  // An empty result needs no message, since the action was refused or is outdated. The check is
  // asked once more because run rebuilds the page after its own last test.
  if (!result || !frame->check()) co_return;
  // This result type reports failure through its optional error, not through isSuccess as the
  // DataOrFailure results do.
  const bool ok = !result->error.has_value();
  _track("subscription_resumed", s, ok, ok ? json::Json{{"status", result->status}} : json::Json::object());
  if (!ok) {
    fail(*page, *result->error, *frame);
    co_return;
  }
  std::string message = page->text("recurring_resumed_message");
  // An approval page opens only when the status asks for it and a non-empty address came with it.
  // In other cases the resumed message stands.
  if (result->status == "pending_approval" && result->approveUrl && !result->approveUrl->empty()) {
    async::Task<CheckoutOutcome> opening =
        openPaymentPage(*result->approveUrl, "recurring_resume", {.title = title(*page)});
    const CheckoutOutcome outcome = co_await opening;
    if (!frame->check()) co_return;
    // A success keeps the resumed message; any other outcome, such as cancel, replaces it with the
    // one saying that approval is pending.
    if (outcome != CheckoutOutcome::success) message = page->text("recurring_quantity_pending_approval");
  }
  page->_say(std::move(message));
  // False leaves out the replacing of actions that openThenReload asks for with true, so the
  // reload is part of this action and does not end it.
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

// Asks for a reason first and then takes one of three ways: connection check, support, or the
// cancel request itself. The first two end the action with nothing cancelled, and the user has to
// start again to cancel.
async::Task<void> _cancel(RecurringPagePtr page, RecurringSubscription s) {
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  AppActionEvents::send("subscription_cancel_opened", {{"subscription_id", s.id}, {"trial", s.onTrial}});
  async::Task<bool> asking = noRecentFailures();
  const bool noFailures = co_await asking;
  // The dialog needs a live context, and the page may have closed while the failure memory was
  // asked.
  if (!frame->check() || !page->mounted()) co_return;

  // The end of the trial comes first and the end of the paid period stands in for it. The date is
  // used only in the trial text, where it becomes an empty string if neither is known.
  const std::optional<time::MicroTime> date = s.trialUntil ? s.trialUntil : s.currentPeriodEnd;
  const std::string count = std::to_string(s.serviceIds.size());
  const std::string body =
      s.onTrial ? page->text("recurring_trial_cancel_confirm_body",
                             {{"count", count},
                              {"date", date ? formatServiceDate(*date, serviceDateLocale(page->context())) : ""}})
                : page->text("recurring_cancel_confirm_body", {{"count", count}});
  CancelReasonDialogProps dialog{
      .title = page->text(s.onTrial ? "recurring_trial_cancel_confirm_title" : "recurring_cancel_confirm_title"),
      .body = body,
      .confirmLabel = page->text("recurring_cancel_confirm_yes"),
      .keepLabel = page->text(s.onTrial ? "recurring_trial_keep" : "recurring_cancel_keep"),
      .confirmKey = "recurring-cancel-confirm",
      .noRecentFailures = noFailures};
  async::Future<std::optional<CancelReasonChoice>> showing = showCancelReasonDialog(page->context(), std::move(dialog));
  const std::optional<CancelReasonChoice> choice = co_await showing;
  // No choice means that the dialog was left without a decision; the subscription stays as it is
  // and no message appears.
  if (!choice || !frame->check()) co_return;
  if (choice->wantsCheck) {
    async::Task<void> checking = retentionCheck(page, "subscription");
    co_await checking;
    co_return;
  }
  if (choice->wantsHelp) {
    async::Task<void> helping = retentionHelp(page, *choice, s.serviceIds);
    co_await helping;
    co_return;
  }
  CancelRecurringSubscriptionArgs args{.id = s.id,
                                       .accountScope = page->_consumerAccount,
                                       .isCurrent = frame->check,
                                       .reason = choice->reason,
                                       .comment = choice->comment};
  async::Task<std::optional<DataOrFailure<RecurringSubscription>>> running = run<DataOrFailure<RecurringSubscription>>(
      page, s.id, [args] { return cancelRecurringSubscription(args).future(); }, frame->check);
  const std::optional<DataOrFailure<RecurringSubscription>> result = co_await running;
  if (!result || !frame->check()) co_return;
  // The event says whether a comment was written, not what it says. The comment is trimmed first,
  // so one made of spaces counts as none.
  _track("subscription_cancelled", s, result->isSuccess(),
         {{"reason", choice->reason},
          {"has_comment", !text::trim(choice->comment).empty()},
          {"trial", s.onTrial},
          {"no_recent_failures", noFailures}});
  if (!result->isSuccess()) {
    // A failure without a message is reported with an empty text, still marked as an error.
    fail(*page, result->message().value_or(""), *frame);
    co_return;
  }
  page->_say(page->text("recurring_canceled_message"));
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

// Sends the same request as _cancel but without dialog, reason or comment. The event also has the
// same name, and its "pending" property tells the two apart. On success the reloaded list is the
// only feedback.
async::Task<void> _closePending(RecurringPagePtr page, RecurringSubscription s) {
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  CancelRecurringSubscriptionArgs args{.id = s.id, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  async::Task<std::optional<DataOrFailure<RecurringSubscription>>> running = run<DataOrFailure<RecurringSubscription>>(
      page, s.id, [args] { return cancelRecurringSubscription(args).future(); }, frame->check);
  const std::optional<DataOrFailure<RecurringSubscription>> result = co_await running;
  if (!result || !frame->check()) co_return;
  _track("subscription_cancelled", s, result->isSuccess(), {{"pending", true}});
  if (!result->isSuccess()) {
    fail(*page, result->message().value_or(""), *frame);
    co_return;
  }
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

// Gets a new payment address, opens it, and then follows the subscription until the payment shows.
// It has the longest chain of waits here, and a newer action started during any of them stops the
// rest.
async::Task<void> _payAgain(RecurringPagePtr page, RecurringSubscription s) {
  std::optional<Frame> frame = begin(page);
  if (!frame || !page->_webCheckoutAllowed) co_return;
  RecurringCallArgs args{.id = s.id, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  async::Task<std::optional<DataOrFailure<std::string>>> running = run<DataOrFailure<std::string>>(
      page, s.id, [args] { return reopenRecurringCheckout(args).future(); }, frame->check);
  const std::optional<DataOrFailure<std::string>> result = co_await running;
  if (!result || !frame->check()) co_return;
  _track("subscription_pay_again", s, result->isSuccess());
  if (!result->isSuccess()) {
    fail(*page, result->message().value_or(""), *frame);
    co_return;
  }
  async::Task<CheckoutOutcome> opening = openPaymentPage(*result->data(), "recurring_pay_again", {.title = title(*page)});
  const CheckoutOutcome outcome = co_await opening;
  if (!frame->check()) co_return;
  // Done before the outcome is looked at, so the cached services are refreshed after a cancelled
  // or failed payment too.
  refreshServices(*page);
  if (outcome == CheckoutOutcome::cancel) {
    page->_say(page->text("checkout_cancelled"));
  } else if (outcome == CheckoutOutcome::failed) {
    page->_say(page->text("unexpected_error"), false, frame->revision);
  } else {
    // Success, closed and external share this message: the payment window's word is not taken as
    // payment, and the poll below looks for it.
    page->_say(page->text("checkout_pending"));
  }
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
  // A cancelled or failed payment leaves nothing to wait for, so those two end after the reload.
  if (frame->check() && (outcome == CheckoutOutcome::success || outcome == CheckoutOutcome::closed ||
                         outcome == CheckoutOutcome::external)) {
    // The poll gets the frame's check and not a fixed answer, so it can notice a newer action
    // while it runs.
    async::Task<void> polling = _pollUntilPaid(page, s.id, frame->check);
    co_await polling;
    // Paid again and running (not a trial): the invite-a-friend offer.
    const auto paid = std::find_if(page->_subscriptions.begin(), page->_subscriptions.end(),
                                   [&](const RecurringSubscription& listed) { return listed.id == s.id; });
    // The comparison with end() has to stand before paid is dereferenced, as the subscription may
    // have left the list during the reload or the poll.
    if (frame->check() && page->mounted() && paid != page->_subscriptions.end() && paid->isActive() &&
        !paid->onTrial) {
      InviteAfterPayment::instance()
          .present(InviteAfterPayment::rootNavigatorOf(page->context()),
                   InviteAfterPayment::instance().prepare(InviteTrigger::gateway))
          .ignore();
    }
  }
}

// Sends the quantity picked in the selector. Success removes the stored choice; failure keeps it,
// so the user can try again without choosing anew.
async::Task<void> _applyQuantity(RecurringPagePtr page, RecurringSubscription s) {
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  const auto chosen = page->_quantityChoices.find(s.id);
  // Without a stored choice the target is the present quantity. For a quantity of 2, no entry
  // gives 2 and the action ends without a request, while an entry of 5 sends 5.
  const int target = chosen == page->_quantityChoices.end() ? s.quantity : chosen->second;
  if (target == s.quantity) co_return;
  SetRecurringQuantityArgs args{
      .id = s.id, .quantity = target, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  async::Task<std::optional<RecurringQuantityResult>> running = run<RecurringQuantityResult>(
      page, s.id, [args] { return setRecurringQuantity(args).future(); }, frame->check);
  const std::optional<RecurringQuantityResult> result = co_await running;
  if (!result || !frame->check()) co_return;
  const bool ok = !result->error.has_value();
  _track("subscription_quantity_changed", s, ok, {{"from", s.quantity}, {"to", target}});
  if (!ok) {
    fail(*page, *result->error, *frame);
    co_return;
  }
  // Erased only after success; from then on the target again comes from the quantity of the listed
  // subscription.
  page->rebuild([&] { page->_quantityChoices.erase(s.id); });
  page->_say(page->text("recurring_quantity_applied"));
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

async::Task<void> _confirmPayment(RecurringPagePtr page, RecurringSubscription s) {
  // Tested before begin, so a call that does not apply leaves the generation alone and does not
  // end an action that is waiting.
  if (page->_busyId || !page->_webCheckoutAllowed || !s.needsPaymentConfirmation()) co_return;
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  RecurringCallArgs args{.id = s.id, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  async::Task<std::optional<DataOrFailure<std::string>>> running = run<DataOrFailure<std::string>>(
      page, s.id, [args] { return resubscribeRecurringSubscription(args).future(); }, frame->check);
  const std::optional<DataOrFailure<std::string>> result = co_await running;
  if (!result || !frame->check()) co_return;
  // A success without an address cannot be continued, so it counts as a failure with the general
  // error text. A real failure shows its own message.
  if (!result->isSuccess() || !result->data() || result->data()->empty()) {
    fail(*page, result->isSuccess() ? page->text("unexpected_error") : result->message().value_or(""), *frame);
    co_return;
  }
  async::Task<CheckoutOutcome> opening =
      openPaymentPage(*result->data(), "recurring_resubscribe", {.armReturn = false, .title = title(*page)});
  // The outcome is not read: whatever happened on the payment page, the reload shows the resulting
  // state.
  co_await opening;
  if (!frame->check()) co_return;
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

// Cancels one service of a subscription, along the same path as _cancel: failure memory, dialog,
// then check, support or request.
async::Task<void> _cancelService(RecurringPagePtr page, RecurringSubscription s, std::int64_t serviceId) {
  // Ids of zero or less do not name a service; leaving before begin keeps such a call from ending
  // another action.
  if (serviceId <= 0) co_return;
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  async::Task<bool> asking = noRecentFailures();
  const bool noFailures = co_await asking;
  if (!frame->check() || !page->mounted()) co_return;
  const std::string id = std::to_string(serviceId);
  std::string body = page->text("recurring_cancel_service_body");
  // For a store-managed subscription the hint follows as a paragraph of its own.
  if (s.isStoreManaged()) body += "\n\n" + page->text("recurring_cancel_service_store_hint");
  // The id in the confirm key keeps the dialogs of different services apart: service 42 gives
  // "recurring-cancel-service-confirm-42".
  CancelReasonDialogProps dialog{.title = page->text("recurring_cancel_service_title", {{"id", id}}),
                                 .body = std::move(body),
                                 .confirmLabel = page->text("recurring_cancel_service_confirm"),
                                 .keepLabel = page->text("recurring_cancel_service_keep"),
                                 .confirmKey = "recurring-cancel-service-confirm-" + id,
                                 .noRecentFailures = noFailures};
  async::Future<std::optional<CancelReasonChoice>> showing = showCancelReasonDialog(page->context(), std::move(dialog));
  const std::optional<CancelReasonChoice> choice = co_await showing;
  if (!choice || !frame->check()) co_return;
  if (choice->wantsCheck) {
    async::Task<void> checking = retentionCheck(page, "service");
    co_await checking;
    co_return;
  }
  if (choice->wantsHelp) {
    async::Task<void> helping = retentionHelp(page, *choice, {serviceId});
    co_await helping;
    co_return;
  }
  CancelSubscriptionServiceArgs args{.serviceId = serviceId,
                                     .reason = choice->reason,
                                     .comment = choice->comment,
                                     .accountScope = page->_consumerAccount,
                                     .isCurrent = frame->check};
  // The busy mark takes the subscription's id, not the service's, so the whole card is locked
  // during the request.
  async::Task<std::optional<DataOrFailure<std::string>>> running = run<DataOrFailure<std::string>>(
      page, s.id, [args] { return cancelSubscriptionService(args).future(); }, frame->check);
  const std::optional<DataOrFailure<std::string>> result = co_await running;
  if (!result || !frame->check()) co_return;
  _track("subscription_service_cancelled", s, result->isSuccess(),
         {{"service_id", serviceId},
          {"reason", choice->reason},
          {"has_comment", !text::trim(choice->comment).empty()},
          {"no_recent_failures", noFailures}});
  if (!result->isSuccess()) {
    fail(*page, result->message().value_or(""), *frame);
    co_return;
  }
  refreshServices(*page);
  page->_say(page->text("recurring_service_canceled_message", {{"id", id}}));
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

// The page knows the service only by its id, while the settings page needs the service object, so
// the active services are fetched first and searched for it.
async::Task<void> _openService(RecurringPagePtr page, RecurringSubscription s, std::int64_t serviceId) {
  if (serviceId <= 0) co_return;
  std::optional<Frame> frame = begin(page);
  if (!frame) co_return;
  GetActiveServicesArgs args{.includeFree = false, .accountScope = page->_consumerAccount, .isCurrent = frame->check};
  async::Task<std::optional<DataOrFailure<ActiveServiceList>>> running = run<DataOrFailure<ActiveServiceList>>(
      page, s.id, [args] { return getActiveServices(args).future(); }, frame->check);
  const std::optional<DataOrFailure<ActiveServiceList>> result = co_await running;
  if (!result || !frame->check()) co_return;
  if (!result->isSuccess()) {
    fail(*page, result->message().value_or(""), *frame);
    co_return;
  }
  const std::string id = std::to_string(serviceId);
  ActiveServiceList matching;
  // The conditional yields a temporary list that the loop keeps alive until it ends. Missing data
  // becomes an empty list and so leads to the unavailable message.
  for (const ActiveServicePtr& service : result->data() ? *result->data() : ActiveServiceList{}) {
    if (service && service->id() == id) matching.push_back(service);
  }
  // Exactly one match is needed. None, or several with the same id, shows the unavailable message
  // instead of opening settings for a guessed service.
  if (matching.size() != 1) {
    page->_say(page->text("recurring_service_unavailable", {{"id", id}}));
    co_return;
  }
  if (!frame->check() || !page->mounted()) co_return;
  async::Future<std::any> closed = MyNavigator::pushToRight(
      page->context(), ServerSettingsPage::kRouteName,
      ServerSettingsPage::create({.service = matching.front(), .accountScope = page->_consumerAccount}));
  co_await closed;
  // The settings page can stay open for long; if another action began meanwhile, the reload is
  // left out.
  if (!frame->check()) co_return;
  async::Task<void> reloading = _reload(page, false);
  co_await reloading;
}

}  // namespace korvel::app::recurring_page
