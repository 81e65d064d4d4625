#pragma once

// What a subscription card shows, as plain values: its title key, its payment method label,
// the chosen quantity and the prices that follow it, its status line and which action
// controls it offers. The card widgets (recurring_card.h) draw from these.
//
//   std::vector<CardControl> row = cardControls(page, s);   // in display order
//   std::string label = methodLabelKey(s);                   // "checkout_method_card", "Google Pay", ...

#include <optional>
#include <string>
#include <vector>

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/services/checkout/recurring/recurring_subscription.h"

namespace korvel::app::recurring_page {

// Status "pending" and billed by the gateway: an order not paid yet.
bool isPendingGateway(const RecurringSubscription& s);
// Set to end: cancelAtPeriodEnd or finished.
bool isEnding(const RecurringSubscription& s);
// The quantity picked in the selector and not applied yet; quantity without one.
int chosenQuantity(const RecurringSubscriptionPageState& page, const RecurringSubscription& s);
// totalAmount / quantity when both are above 0, else unitAmount.
double unitPrice(const RecurringSubscription& s);
// totalAmount for the current quantity, else the unit price times the chosen quantity.
double chosenTotal(const RecurringSubscriptionPageState& page, const RecurringSubscription& s);

// The translation key of the card's title ("recurring_store_apple", ... "recurring_title").
std::string titleKey(const RecurringSubscription& s);
enum class TitleTone { white, secondary, orange };
TitleTone titleTone(const RecurringSubscription& s);
// The payment method: a translation key, a literal ("App Store", "Google Play", "Google
// Pay") or the method text itself; empty when paymentMethod is empty.
struct MethodLabel {
  std::string text;
  bool translate = false;
};
MethodLabel methodLabel(const RecurringSubscription& s);

// The status line: its key, its tone, and the date it names; none when the card has no line
// (the authorised box stands for "pending" with awaitingConfirmation).
enum class StatusTone { secondary, orange };
struct StatusLine {
  std::string key;
  StatusTone tone = StatusTone::secondary;
  std::optional<time::MicroTime> date;
  bool authorizedBox = false;
};
std::optional<StatusLine> statusLine(const RecurringSubscription& s);

// One action control of a card, in the row's order.
enum class CardAction {
  reconfirm,
  applyQuantity,
  payAgain,
  payRenewal,
  closePending,
  cancel,
  resume,
  resumeUnavailable,
  storeManage,
};
struct CardControl {
  CardAction action;
  // The translation key of its label ("recurring_cancel", ...).
  std::string labelKey;
  // Its element key ("recurring-cancel-" + id, ...).
  std::string elementKey;
  bool filled = true;
  bool destructive = false;
};
std::vector<CardControl> cardControls(const RecurringSubscriptionPageState& page, const RecurringSubscription& s);

}  // namespace korvel::app::recurring_page
