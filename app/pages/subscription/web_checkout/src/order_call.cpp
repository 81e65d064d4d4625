/*
 * Places a web order and settles the answers that need more than a message: a closed-region
 * dialog, a full shared server, an order that already exists, or an outcome nobody knows yet.
 * createOrderAskingRuClosed loops over createOrderOnce, which runs the caller's create function
 * through requestAskingRuClosed and keeps the full order answer beside the dialog's result. An
 * empty result means the attempt was dealt with here or has lapsed; a filled one is the order or a
 * failure for the caller to report. Dialogs and reads take time, so isCurrent and the page's state
 * are tested again before the page is touched.
 */
#include "app/pages/subscription/web_checkout/order_call.h"

#include <any>
#include <utility>

#include "app/features/best_location/plan/best_location_plan.h"
#include "app/models/shared_capacity.h"
#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/checkout_actions/pending_order_target.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/ru_closed_request.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/widgets/checkout/capacity/shared_capacity_sheet.h"
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;
using toolkit::async::Task;

void closePage(SubscriptionPageState& page) {
  // The route's result is false, where a completed purchase closes the page with true.
  if (page.mounted()) ui::Navigator::of(page.context()).pop(std::any(false));
}

}  // namespace

// Puts the page on hold when an order's outcome is unknown, keeping the method and cause for the
// held state.
void holdCheckoutForReconciliation(SubscriptionPageState& page, std::optional<std::string> method,
                                   std::optional<std::string> cause) {
  // A second call changes nothing, so the method and cause of the first hold stay and its event is
  // recorded once.
  if (!page._consumerCurrent() || page._checkoutHeld) return;
  page._heldMethod = method;
  page._holdCause = cause;
  page.rebuild([&] {
    page._checkoutHeld = true;
    // The busy and rescue flags drop in the same rebuild that sets the hold, so no build sees a
    // held page that is still busy. With _awaitingPaymentReturn off, a later checkPaymentReturn
    // makes no rescue offer.
    page._webBusy = false;
    page._storePurchasing = false;
    page._storeBuyBusy = false;
    page._bindingRescueShown = false;
    page._awaitingPaymentReturn = false;
    setWebMessage(page, std::nullopt, page._trialPageAccountRevision);
  });
  json::Json event{{"reason", "checkout_processing"}, {"outcome", "unknown"}};
  // Unknown values are left out of the event instead of being sent as null.
  if (cause) event["kind"] = *cause;
  if (method) event["method"] = *method;
  ClientDiagnostics::recordEvent("checkout_attempt_pending", event);
}

// Runs one order request, with the closed-region question where it is asked, and returns the
// answer that the last call of create left in `last`.
Task<OrderCallResult> createOrderOnce(std::shared_ptr<SubscriptionPageState> page, OrderCreateCall create,
                                      CurrencyTest isCurrent) {
  // The dialog speaks in results without data: the order answer of the last call is kept here.
  auto last = std::make_shared<std::optional<DataOrFailure<OrderResponse>>>();
  // The request looks the page up again at each call, because the page may have left the tree
  // while the dialog was open.
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  RuClosedRequest request = [weak, create, isCurrent, last](bool acceptClosed) {
    std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
    if (!mounted || !mounted->_consumerCurrent() || mounted->_checkoutHeld || !isCurrent()) {
      // The refusal goes into `last` as well as back to the dialog. Otherwise the code after the
      // dialog would read an earlier call's answer as the result of this one.
      DataOrFailure<OrderResponse> refused =
          DataOrFailure<OrderResponse>::expected(MyAPI::tr("promo_account_changed"), kAccountSupersededCode);
      *last = refused;
      return toolkit::async::makeReadyFuture(refused.failureAs<void>());
    }
    return create(acceptClosed).then([last](const DataOrFailure<OrderResponse>& answer) {
      *last = answer;
      // The dialog needs just success or failure; the order itself travels through `last`.
      return answer.isSuccess() ? DataOrFailure<>() : answer.failureAs<void>();
    });
  };
  auto awaiting1 =
      requestAskingRuClosed(weak, std::move(request), &showRuClosedDialog,
                            {.alternativesSelectable = static_cast<bool>(page->props().onRuClosedAlternative)});
  const RuClosedOutcome outcome = co_await awaiting1;
  if (!isCurrent()) co_return std::nullopt;

  // Without a result, or without a finished call, there is no order to report. If the user picked
  // an alternative, the page's callback receives it before the page closes.
  if (!outcome.result || !last->has_value()) {
    if (outcome.alternative && page->props().onRuClosedAlternative && page->mounted()) {
      page->props().onRuClosedAlternative(*outcome.alternative);
      closePage(*page);
    }
    co_return std::nullopt;
  }
  DataOrFailure<OrderResponse> result = **last;

  // The order may or may not exist at this point, so the page is held instead of being left open
  // for a second order. Details of another type still hold it, just without method and cause.
  if (result.code() == kCheckoutProcessingCode && page->_consumerCurrent()) {
    std::optional<std::string> method;
    std::optional<std::string> cause;
    if (const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&result.details())) {
      method = unknown->paymentMethod;
      cause = unknown->reason;
    }
    holdCheckoutForReconciliation(*page, method, cause);
    co_return std::nullopt;
  }

  // The pointer form of any_cast gives null for other details, so an answer with this code but no
  // entry data falls through to the plain return at the end.
  const auto* exists = std::any_cast<EntryExistsAnswer>(&result.details());
  if (result.code() == kEntryExistsCode && exists != nullptr && exists->reopensOrder() && page->mounted()) {
    auto awaiting2 = pendingOrderForInvoice(exists->invoiceId, pageLanguageCode(*page));
    const PendingOrderTarget target = co_await awaiting2;
    if (!isCurrent() || !page->mounted() || !page->_consumerCurrent()) co_return std::nullopt;
    // With no matching pending order there is nothing to reopen, and the caller gets the original
    // failure to show.
    if (!target.order) co_return result;
    const std::optional<int> entry = entryForExit(*page);
    // An order that is not a subscription reopens in any case. A subscription order reopens if
    // entrySubscriptionPayable agrees; otherwise the user is sent to the entry's page in the
    // website account.
    if (!target.order->subscription || entrySubscriptionPayable(entry)) {
      page->_entryOrderReopened = true;
      ClientDiagnostics::recordEvent("checkout_attempt_blocked",
                                     json::Json{{"reason", "entry_order_reopened"}, {"ok", true}});
      if (page->mounted()) {
        PendingOrder order = entry ? target.order->withEntryForExit(*entry) : *target.order;
        openPendingOrder(page->context(), std::move(order), page->_consumerAccount, page->consumerTest()).ignore();
      }
    } else {
      {
        auto awaiting3 = openEntryInAccount(page, entry);
        co_await awaiting3;
      }
    }
    co_return std::nullopt;
  }
  co_return result;
}

// Repeats createOrderOnce while the answer is a capacity shortage and the user chooses to retry,
// up to kMaxCapacitySheets sheets.
Task<OrderCallResult> createOrderAskingRuClosed(std::shared_ptr<SubscriptionPageState> page, OrderCreateCall create,
                                                CurrencyTest isCurrent, bool canTakeFewer) {
  page->_entryOrderReopened = false;
  int sheets = 0;
  OrderCallResult result;
  std::exception_ptr error;
  try {
    while (true) {
      {
        auto awaiting4 = createOrderOnce(page, create, isCurrent);
        result = co_await awaiting4;
      }
      const SharedCapacityAnswer* capacity = result ? std::any_cast<SharedCapacityAnswer>(&result->details()) : nullptr;
      if (capacity == nullptr) break;
      // Once the sheets are used up or the page is gone, the loop ends with the capacity failure
      // still in `result`, so the caller can report it.
      if (sheets >= kMaxCapacitySheets || !page->mounted()) break;
      sheets += 1;
      // `capacity` points into `result`, which is assigned again below, so the answer is copied
      // first.
      const SharedCapacityAnswer answer = *capacity;
      auto awaiting5 = showSharedCapacitySheet(page->context(), answer, canTakeFewer);
      const SharedCapacityResult choice = co_await awaiting5;
      if (!isCurrent() || !page->mounted()) {
        result.reset();
        break;
      }
      if (choice.choice == SharedCapacityChoice::retry) {
        // The accepted seat count is stored on the page before the loop calls create again. A
        // quantity is ignored when the caller cannot take fewer seats.
        if (choice.quantity && canTakeFewer) {
          const int seats = static_cast<int>(*choice.quantity);
          page->rebuild([&] {
            page->_capacityAcceptedQuantity = seats;
            page->_webQuantity = seats;
          });
        }
        continue;
      }
      if (choice.choice == SharedCapacityChoice::anotherCity) {
        closePage(*page);
        result.reset();
        break;
      }
      // Closing the sheet keeps the answer's own message, or an empty one if it had none; the
      // remaining choices get the cancel text. Code and capacity details are kept in both cases.
      const std::string message = choice.choice == SharedCapacityChoice::close ? result->message().value_or("")
                                                                               : MyAPI::tr("shared_capacity_canceled");
      result = DataOrFailure<OrderResponse>::expected(message, answer.code, answer);
      break;
    }
  } catch (...) {
    error = std::current_exception();
  }
  // The exception is held until here so that the accepted quantity is cleared on failure too and
  // cannot carry over into the next order.
  page->_capacityAcceptedQuantity.reset();
  if (error) std::rethrow_exception(error);
  co_return result;
}

// After a successful order for two or more locations, saves an empty best-location plan. With one
// location or none, or after a failed order, nothing is saved.
Task<void> bundleOrdered(std::shared_ptr<SubscriptionPageState> page, DataOrFailure<OrderResponse> result,
                         CurrencyTest isCurrent) {
  if (!isCurrent() || !result.isSuccess() || page->props().locations.size() <= 1) co_return;
  {
    auto awaiting6 = BestLocationPlan::save({}, isCurrent);
    co_await awaiting6;
  }
}

}  // namespace korvel::app
