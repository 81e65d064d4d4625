/*
 * Derives what a card displays, and which controls it offers, from the subscription and the page
 * state, without changing either. The quantity chosen on the page drives both price and controls:
 * chosenTotal multiplies it by unitPrice, and cardControls compares it with the stored quantity.
 * titleKey, titleTone, methodLabel and statusLine return at the first match, so the order of their
 * tests is a priority, while cardControls adds up all that apply.
 */
#include "app/pages/recurring_subscription/view/recurring_card_values.h"

namespace korvel::app::recurring_page {

bool isPendingGateway(const RecurringSubscription& s) { return s.managedBy == "gateway" && s.status == "pending"; }

bool isEnding(const RecurringSubscription& s) { return s.cancelAtPeriodEnd || s.isEndedOrCanceled(); }

// Choices are looked up by subscription id and returned as stored, with no range check here.
int chosenQuantity(const RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  const auto chosen = page._quantityChoices.find(s.id);
  return chosen == page._quantityChoices.end() ? s.quantity : chosen->second;
}

double unitPrice(const RecurringSubscription& s) {
  // The price comes from the total where possible: total 30 for quantity 3 gives 10, whatever
  // unitAmount says. The quantity test also prevents a division by zero.
  if (s.totalAmount > 0 && s.quantity > 0) return s.totalAmount / s.quantity;
  return s.unitAmount;
}

double chosenTotal(const RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  const int quantity = chosenQuantity(page, s);
  // Returns the stored total untouched, so dividing and multiplying back cannot shift it by a
  // rounding error.
  if (quantity == s.quantity) return s.totalAmount;
  return unitPrice(s) * quantity;
}

std::string titleKey(const RecurringSubscription& s) {
  // Store subscriptions are named by their store first, so their title does not reveal a trial or
  // a cancellation.
  if (s.managedBy == "apple") return "recurring_store_apple";
  if (s.managedBy == "google") return "recurring_store_google";
  // Must precede the plain trial test, which would otherwise catch cancelled trials as well.
  if (s.onTrial && (s.isEndedOrCanceled() || s.cancelAtPeriodEnd)) return "recurring_trial_canceled_title";
  if (s.onTrial) return "recurring_trial_title";
  if (s.isEndedOrCanceled()) return "recurring_canceled_title";
  if (s.status == "pending") return "recurring_pending_title";
  return "recurring_title";
}

// Does not look at cancelAtPeriodEnd: a subscription that is set to end but still running keeps a
// white title.
TitleTone titleTone(const RecurringSubscription& s) {
  if (s.isEndedOrCanceled()) return TitleTone::orange;
  if (s.status == "pending") return TitleTone::secondary;
  return TitleTone::white;
}

MethodLabel methodLabel(const RecurringSubscription& s) {
  if (s.managedBy == "apple") return {"App Store"};
  if (s.managedBy == "google") return {"Google Play"};
  const std::string& m = s.paymentMethod;
  if (m == "stripe_applepay" || m == "applepay") return {"checkout_method_apple_pay", true};
  if (m == "googlepay" || m == "stripe_googlepay") return {"Google Pay"};
  if (m == "stripe_card") return {"checkout_method_card", true};
  if (m == "paypal") return {"checkout_method_paypal", true};
  if (m == "payssion_bankcard_ru" || m == "payssion_card_ru") return {"checkout_method_card_ru", true};
  if (m == "payssion_yoomoney_ru") return {"checkout_method_yoomoney", true};
  if (m == "payssion_sberpay_ru") return {"checkout_method_sberpay", true};
  if (m == "payssion_sbp_ru") return {"checkout_method_sbp", true};
  if (m == "cryptomus") return {"checkout_method_crypto", true};
  // A method without an entry above is shown by its raw name, untranslated.
  return {m};
}

std::optional<StatusLine> statusLine(const RecurringSubscription& s) {
  // Must come before the plain pending test, which matches the same status and would hide the
  // authorised box.
  if (s.status == "pending" && s.awaitingConfirmation) return StatusLine{.key = "recurring_status_authorized", .authorizedBox = true};
  if (s.status == "pending") return StatusLine{.key = "recurring_status_pending"};
  if (s.status == "past_due") return StatusLine{.key = "recurring_status_past_due", .tone = StatusTone::orange};
  if (s.onTrial && (s.trialUntil || s.currentPeriodEnd)) {
    const std::optional<time::MicroTime> date = s.trialUntil ? s.trialUntil : s.currentPeriodEnd;
    if (isEnding(s)) return StatusLine{.key = "recurring_trial_canceled_on", .date = date};
    return StatusLine{.key = "recurring_trial_until", .tone = StatusTone::orange, .date = date};
  }
  if (s.currentPeriodEnd) {
    if (isEnding(s)) return StatusLine{.key = "recurring_ends_on", .tone = StatusTone::orange, .date = s.currentPeriodEnd};
    return StatusLine{.key = "recurring_renews_on", .date = s.currentPeriodEnd};
  }
  return std::nullopt;
}

std::vector<CardControl> cardControls(const RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  const std::string id = std::to_string(s.id);
  const bool gatewayAllowed = page._webCheckoutAllowed;
  const bool pending = isPendingGateway(s);
  const bool gateway = s.managedBy == "gateway";
  std::vector<CardControl> row;
  if (gatewayAllowed && s.needsPaymentConfirmation()) {
    row.push_back({CardAction::reconfirm, "recurring_reconfirm_action", "recurring-reconfirm-" + id});
  }
  if (gatewayAllowed && pending && !s.awaitingConfirmation) {
    // A changed quantity has to be applied before payment is offered. With quantity 2 and 3
    // picked, the row shows apply; once the two agree, it shows pay.
    if (chosenQuantity(page, s) != s.quantity) {
      row.push_back({CardAction::applyQuantity, "recurring_quantity_apply", "recurring-apply-quantity-" + id});
    } else {
      row.push_back({CardAction::payAgain, "checkout_pay", "recurring-pay-again-" + id});
    }
  }
  if (gatewayAllowed && s.canPayOrRenew()) {
    row.push_back({CardAction::payRenewal, "checkout_pay", "recurring-pay-renewal-" + id});
  }
  // Closing an order does not depend on web checkout being allowed, unlike paying for it. This
  // test and the next exclude each other, so at most one of the two destructive controls appears.
  if (pending && s.canCancel) {
    row.push_back({CardAction::closePending, "recurring_close_pending", "recurring-close-pending-" + id, false, true});
  }
  if (!pending && gateway && s.canCancel) {
    row.push_back({CardAction::cancel, s.onTrial ? "recurring_trial_cancel" : "recurring_cancel",
                   "recurring-cancel-" + id, false, true});
  }
  if (gateway && s.canResume) {
    // When the page does not allow resuming, an entry is still added, so the card can say why the
    // button is absent.
    if (page._resumeAllowed(s)) {
      row.push_back({CardAction::resume, "recurring_resume", "recurring-resume-" + id});
    } else {
      row.push_back({CardAction::resumeUnavailable, "recurring_resume_paypal_unavailable",
                     "recurring-resume-unavailable-" + id, false});
    }
  }
  // Keyed by provider, not by id, unlike the other controls. It is offered only when there is a
  // manageUrl.
  if (!gateway && s.manageUrl) {
    row.push_back({CardAction::storeManage, "store_manage_subscription", "recurring-store-manage-" + s.provider, false});
  }
  return row;
}

}  // namespace korvel::app::recurring_page
